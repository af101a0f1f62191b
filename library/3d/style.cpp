// The pose of a 3D object.
#include "library/3d/style.h"

#include "library/core/vesk_math.h"

CStyle::CStyle() {
    Reset();
}

CStyle::CStyle(const CStyle& other) {
    Set(other);
}

CStyle& CStyle::operator=(const CStyle& other) {
    if (this != &other) Set(other);
    return *this;
}

void CStyle::Reset() {
    rotation_.Identity();
    inverseRotation_.Identity();
    world_.Identity();
    view_.Identity();
    up_.Set(0.0f, 1.0f, 0.0f);
    right_.Set(1.0f, 0.0f, 0.0f);
    front_.Set(0.0f, 0.0f, 1.0f);
    position_.Set(0.0f, 0.0f, 0.0f);
    scale_.Set(1.0f, 1.0f, 1.0f);
}

void CStyle::Set(const CStyle& other) {
    rotation_.Copy(other.rotation_);
    inverseRotation_.Copy(other.inverseRotation_);
    world_.Copy(other.world_);
    view_.Copy(other.view_);
    up_ = other.up_;
    right_ = other.right_;
    front_ = other.front_;
    position_ = other.position_;
    scale_ = other.scale_;
}

void CStyle::Get(CStyle* out) const {
    if (out) out->Set(*this);
}

void CStyle::SetPosition(float x, float y, float z) {
    position_.Set(x, y, z);
}

// Both new axes come from the old ones; with the default axes the rotation matrix then equals a
// turn about Y by the angle.
void CStyle::Rotate(uint32_t angle) {
    const float c = VeskMath::Cos(angle);
    const float s = VeskMath::Sin(angle);
    const CVector3 right = right_;
    const CVector3 front = front_;
    right_.Set(right.x * c - front.x * s, right.y * c - front.y * s, right.z * c - front.z * s);
    front_.Set(right.x * s + front.x * c, right.y * s + front.y * c, right.z * s + front.z * c);
}

void CStyle::UpdateMatrix() {
    const CVector3& r = right_;
    const CVector3& u = up_;
    const CVector3& f = front_;
    const CVector3& p = position_;
    rotation_.Set(r.x, r.y, r.z, 0, u.x, u.y, u.z, 0, f.x, f.y, f.z, 0, 0, 0, 0, 1);
    inverseRotation_.Set(r.x, u.x, f.x, 0, r.y, u.y, f.y, 0, r.z, u.z, f.z, 0, 0, 0, 0, 1);
    CMatrix placed(r.x, r.y, r.z, 0, u.x, u.y, u.z, 0, f.x, f.y, f.z, 0, p.x, p.y, p.z, 1);
    CMatrix scaling;
    scaling.Scaling(scale_.x, scale_.y, scale_.z);
    scaling.Multiply(&world_, placed);
    view_.Set(r.x, u.x, f.x, 0, r.y, u.y, f.y, 0, r.z, u.z, f.z, 0, -p.Dot(r), -p.Dot(u), -p.Dot(f),
              1);
}
