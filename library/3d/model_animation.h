// The animation of a model: a set per AnimationSet object of its X file, holding one animation
// per animated frame. An animation keeps the frame's position, scale and rotation as curves of
// the key-frame table; the rotation curve maps a time to a place in its array of quaternions.
#pragma once
#include <cstdint>
#include <memory>

#include "library/3d/matrix.h"
#include "library/core/base_object.h"

// The animations of one set are its children, in file order.
class CAnimationSet : public CBaseObject {
  public:
    // In key-time units.
    virtual void SetLength(uint32_t length) { length_ = length; }
    virtual uint32_t GetLength() const { return length_; }

  private:
    uint32_t length_ = 0;
};

// Named after the frame it moves.
class CAnimation : public CBaseObject {
  public:
    enum Track : uint32_t {
        kPositionX,
        kPositionY,
        kPositionZ,
        kScaleX,
        kScaleY,
        kScaleZ,
        kRotation,
        kTracks
    };

    CAnimation();
    // Releases every curve.
    ~CAnimation() override;

    // The values at the time. A part whose curves are not all there is the default's (the
    // frame's own position, scale and rotation); mode is the key-frame table's interpolation.
    // rotation: a quaternion (x, y, z, w).
    void Sample(CVector3* position, CVector3* scale, float* rotation, float time, uint32_t mode,
                const CVector3& defaultPosition, const CVector3& defaultScale,
                const CMatrix& defaultRotation) const;
    // The local transform at the time: scale, then rotation, then translation.
    void SampleMatrix(CMatrix* out, float time, uint32_t mode, const CVector3& defaultPosition,
                      const CVector3& defaultScale, const CMatrix& defaultRotation) const;

    // The loader's: a curve of the key-frame table (kNone for none) replaces the track's, which
    // is released; the quaternions of the rotation keys (count entries, the last repeating
    // the one before) replace the array.
    void SetTrack(Track track, uint32_t curve);
    uint32_t GetTrack(Track track) const { return uint32_t(tracks_[track]); }
    void SetQuaternions(std::unique_ptr<float[]> quaternions, uint32_t count);
    const float* GetQuaternions() const { return quaternions_.get(); }

  private:
    int32_t tracks_[kTracks];
    std::unique_ptr<float[]> quaternions_;
    uint32_t quaternionCount_ = 0;
};
