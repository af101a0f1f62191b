// The pose of a 3D object: three axes, position and scale, and the matrices derived from them.
#pragma once
#include <cstdint>

#include "library/3d/matrix.h"

class CStyle {
  public:
    // The identity pose.
    CStyle();
    // A new pose with the other's axes, position, scale and matrices.
    CStyle(const CStyle& other);
    CStyle& operator=(const CStyle& other);

    // All matrices identity; axes right (1, 0, 0), up (0, 1, 0), front (0, 0, 1); position 0;
    // scale 1.
    void Reset();
    void Set(const CStyle& other);
    void Get(CStyle* out) const;
    // Sets the position only; the matrices follow at the next UpdateMatrix.
    void SetPosition(float x, float y, float z);
    // Turns right and front about up by the 16-bit angle; the matrices follow at UpdateMatrix.
    void Rotate(uint32_t angle);
    // Rebuilds the four matrices from axes, position and scale.
    void UpdateMatrix();

    const CMatrix& GetRotationMatrix() const { return rotation_; }
    const CMatrix& GetInverseRotationMatrix() const { return inverseRotation_; }
    const CMatrix& GetWorldMatrix() const { return world_; }
    const CMatrix& GetViewMatrix() const { return view_; }
    const CVector3& GetUp() const { return up_; }
    const CVector3& GetRight() const { return right_; }
    const CVector3& GetFront() const { return front_; }
    const CVector3& GetPosition() const { return position_; }
    const CVector3& GetScale() const { return scale_; }

  protected:
    // The objects built on a pose (primitives, models) work on these directly.
    CMatrix rotation_;         // rows right, up, front; no translation
    CMatrix inverseRotation_;  // its transpose
    CMatrix world_;            // scale x rotation x translation: object to world
    CMatrix view_;             // inverse of rotation and translation: world to object
    CVector3 up_;
    CVector3 right_;
    CVector3 front_;
    CVector3 position_;
    CVector3 scale_;
};
