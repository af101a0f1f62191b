// Sampling a frame's animation.
#include "library/3d/model_animation.h"

#include <algorithm>
#include <cmath>

#include "library/3d/animation.h"
#include "platform/d3dx/d3dx_math.h"

CAnimation::CAnimation() {
    std::fill(std::begin(tracks_), std::end(tracks_), -1);
}

CAnimation::~CAnimation() {
    for (int32_t track : tracks_) VeskAnimation::Release(uint32_t(track));
}

void CAnimation::SetTrack(Track track, uint32_t curve) {
    VeskAnimation::Release(uint32_t(tracks_[track]));
    tracks_[track] = int32_t(curve);
}

void CAnimation::SetQuaternions(std::unique_ptr<float[]> quaternions, uint32_t count) {
    quaternions_ = std::move(quaternions);
    quaternionCount_ = quaternions_ ? count : 0;
}

void CAnimation::Sample(CVector3* position, CVector3* scale, float* rotation, float time,
                        uint32_t mode, const CVector3& defaultPosition,
                        const CVector3& defaultScale, const CMatrix& defaultRotation) const {
    auto value = [&](Track track, float fallback) {
        return VeskAnimation::GetValue(uint32_t(tracks_[track]), time, mode, fallback);
    };
    if (tracks_[kScaleX] < 0 || tracks_[kScaleY] < 0 || tracks_[kScaleZ] < 0) {
        *scale = defaultScale;
    } else {
        scale->Set(value(kScaleX, 1.0f), value(kScaleY, 1.0f), value(kScaleZ, 1.0f));
    }

    // The curve's value is a place in the array: key i at i. It is held to the keys (and to
    // the array, whose last entry only repeats the one before). A curve the table no longer
    // holds (the table is gone at the library's end) leaves the default rotation.
    const uint32_t keys = std::min(VeskAnimation::GetKeyCount(uint32_t(tracks_[kRotation])),
                                   quaternionCount_ ? quaternionCount_ - 1 : 0);
    if (!quaternions_ || keys == 0) {
        d3dx::QuaternionRotationMatrix(rotation, defaultRotation.m);
    } else {
        const float last = float(keys - 1);
        float r = value(kRotation, 0.0f);
        r = std::isnan(r) ? 0.0f : std::clamp(r, 0.0f, last);
        const uint32_t k = uint32_t(r);
        d3dx::QuaternionSlerp(rotation, &quaternions_[size_t(k) * 4],
                              &quaternions_[size_t(k + 1) * 4], r - float(k));
    }

    if (tracks_[kPositionX] < 0 || tracks_[kPositionY] < 0 || tracks_[kPositionZ] < 0) {
        *position = defaultPosition;
    } else {
        position->Set(value(kPositionX, 0.0f), value(kPositionY, 0.0f), value(kPositionZ, 0.0f));
    }
}

void CAnimation::SampleMatrix(CMatrix* out, float time, uint32_t mode,
                              const CVector3& defaultPosition, const CVector3& defaultScale,
                              const CMatrix& defaultRotation) const {
    CVector3 position, scale;
    float q[4];
    Sample(&position, &scale, q, time, mode, defaultPosition, defaultScale, defaultRotation);
    CMatrix rotation;
    if (quaternions_) {
        d3dx::MatrixRotationQuaternion(rotation.m, q);
    } else {
        rotation.Copy(defaultRotation);
    }
    out->Scaling(scale.x, scale.y, scale.z);
    out->Multiply(rotation);
    out->m[12] = position.x;
    out->m[13] = position.y;
    out->m[14] = position.z;
}
