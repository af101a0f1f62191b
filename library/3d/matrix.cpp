// The 3D value types.
#include "library/3d/matrix.h"

#include <cmath>

#include "library/core/vesk_math.h"
#include "platform/d3dx/d3dx_math.h"

CMatrix::CMatrix(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                 float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                 float m32, float m33) {
    Set(m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33);
}

CMatrix& CMatrix::Identity() {
    return Scaling(1.0f, 1.0f, 1.0f);
}

CMatrix& CMatrix::Set(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                      float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                      float m32, float m33) {
    const float elements[16] = {m00, m01, m02, m03, m10, m11, m12, m13,
                                m20, m21, m22, m23, m30, m31, m32, m33};
    for (int i = 0; i < 16; ++i) m[i] = elements[i];
    return *this;
}

CMatrix& CMatrix::Copy(const CMatrix& other) {
    for (int i = 0; i < 16; ++i) m[i] = other.m[i];
    return *this;
}

CMatrix& CMatrix::Scaling(float sx, float sy, float sz) {
    for (float& element : m) element = 0.0f;
    m[0] = sx;
    m[5] = sy;
    m[10] = sz;
    m[15] = 1.0f;
    return *this;
}

CMatrix& CMatrix::Rotation(int32_t ax, int32_t ay, int32_t az) {
    const auto half = [](int32_t angle) { return static_cast<uint32_t>(angle >> 1); };
    const float sx = VeskMath::Sin(half(ax)), cx = VeskMath::Cos(half(ax));
    const float sy = VeskMath::Sin(half(ay)), cy = VeskMath::Cos(half(ay));
    const float sz = VeskMath::Sin(half(az)), cz = VeskMath::Cos(half(az));
    const float x = cz * cy * sx - sz * cx * sy;
    const float y = cz * cx * sy + sz * sx * cy;
    const float z = sz * cx * cy - cz * sx * sy;
    const float w = cz * cx * cy + sz * sx * sy;
    return Set(1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w), 0,
               2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w), 0,
               2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y), 0, 0, 0, 0, 1);
}

CMatrix* CMatrix::Multiply(CMatrix* result, const CMatrix& other) const {
    if (!result) return nullptr;
    d3dx::MatrixMultiply(result->m, m, other.m);
    return result;
}

CMatrix& CMatrix::Multiply(const CMatrix& other) {
    d3dx::MatrixMultiply(m, m, other.m);
    return *this;
}

bool CMatrix::Inverse(const CMatrix& other) {
    return d3dx::MatrixInverse(m, nullptr, other.m) != nullptr;
}

bool CMatrix::Inverse() {
    return Inverse(*this);
}

void CMatrix::Decompose(CVector3* position, CVector3* reciprocalScale, CMatrix* rotation) const {
    CMatrix r;
    r.Copy(*this);
    const CVector3 translation(r.m[12], r.m[13], r.m[14]);
    r.m[12] = r.m[13] = r.m[14] = 0.0f;
    CVector3 axisX, axisY, axisZ;
    axisX.TransformNormal(CVector3(1, 0, 0), r);
    axisY.TransformNormal(CVector3(0, 1, 0), r);
    axisZ.TransformNormal(CVector3(0, 0, 1), r);
    const CVector3 reciprocal(1.0f / axisX.Length(), 1.0f / axisY.Length(), 1.0f / axisZ.Length());
    CMatrix unscale;
    unscale.Scaling(reciprocal.x, reciprocal.y, reciprocal.z);
    unscale.Multiply(&r, r);
    if (position) *position = translation;
    if (reciprocalScale) *reciprocalScale = reciprocal;
    if (rotation) rotation->Copy(r);
}

CVector3& CVector3::Add(const CVector3& other) {
    x += other.x;
    y += other.y;
    z += other.z;
    return *this;
}

CVector3* CVector3::Subtract(CVector3* out, const CVector3& other) const {
    if (!out) return nullptr;
    out->Set(x - other.x, y - other.y, z - other.z);
    return out;
}

CVector3& CVector3::Scale(float sx, float sy, float sz) {
    x *= sx;
    y *= sy;
    z *= sz;
    return *this;
}

CVector3& CVector3::Cross(const CVector3& a, const CVector3& b) {
    Set(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    return *this;
}

float CVector3::Length() const {
    return std::sqrt(x * x + y * y + z * z);
}

CVector3& CVector3::Normalize() {
    return Normalize(*this);
}

CVector3& CVector3::Normalize(const CVector3& source) {
    const float reciprocal = 1.0f / source.Length();
    Set(source.x * reciprocal, source.y * reciprocal, source.z * reciprocal);
    return *this;
}

CVector3& CVector3::TransformNormal(const CMatrix& matrix) {
    return TransformNormal(*this, matrix);
}

CVector3& CVector3::TransformNormal(const CVector3& source, const CMatrix& matrix) {
    const float* e = matrix.m;
    const float vx = source.x, vy = source.y, vz = source.z;
    Set(vx * e[0] + vy * e[4] + vz * e[8], vx * e[1] + vy * e[5] + vz * e[9],
        vx * e[2] + vy * e[6] + vz * e[10]);
    return *this;
}

CVector3& CVector3::TransformCoord(const CMatrix& matrix) {
    return TransformCoord(*this, matrix);
}

CVector3& CVector3::TransformCoord(const CVector3& source, const CMatrix& matrix) {
    const float* e = matrix.m;
    const float vx = source.x, vy = source.y, vz = source.z;
    Set(vx * e[0] + vy * e[4] + vz * e[8] + e[12], vx * e[1] + vy * e[5] + vz * e[9] + e[13],
        vx * e[2] + vy * e[6] + vz * e[10] + e[14]);
    return *this;
}
