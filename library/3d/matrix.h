// The 3D half's value types: a point or direction, and a 4 x 4 transform in row-vector form
// (a point is multiplied from the left; the translation is the fourth row; A x B applies A
// first). Single-precision throughout; angles are 16-bit (65536 steps a turn).
#pragma once
#include <cstdint>

class CVector3;

class CMatrix {
  public:
    // Only places the matrix: the elements are filled by the operation that follows.
    CMatrix() = default;
    // The sixteen elements row by row.
    CMatrix(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
            float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33);

    CMatrix& Identity();
    CMatrix& Set(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                 float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                 float m32, float m33);
    CMatrix& Copy(const CMatrix& other);
    // Diagonal (sx, sy, sz, 1).
    CMatrix& Scaling(float sx, float sy, float sz);
    // The rotation of the unit quaternion built from the half angles (16-bit angles, table sine
    // and cosine); turns a row vector by the negative angles about Z, then Y, then X.
    CMatrix& Rotation(int32_t ax, int32_t ay, int32_t az);

    // *result := this x other (result may be this or other); returns result.
    CMatrix* Multiply(CMatrix* result, const CMatrix& other) const;
    // this := this x other.
    CMatrix& Multiply(const CMatrix& other);
    // this := the inverse of other (other may be this). A singular matrix leaves this unchanged
    // and answers false.
    bool Inverse(const CMatrix& other);
    bool Inverse();
    // Splits this matrix into its translation row, the reciprocals of its three axis lengths
    // (infinite for a zero axis) and the rotation with unit-length axis rows. Any output may be
    // null.
    void Decompose(CVector3* position, CVector3* reciprocalScale, CMatrix* rotation) const;

    float& At(int row, int column) { return m[4 * row + column]; }
    float At(int row, int column) const { return m[4 * row + column]; }

    // Row-major elements, element (r, c) at 4r + c; aligned for vector code. Kept inside the
    // record, so a copy of the record's bytes is a whole copy.
    alignas(16) float m[16];
};

class CVector3 {
  public:
    CVector3() = default;
    constexpr CVector3(float vx, float vy, float vz) : x(vx), y(vy), z(vz) {}

    void Set(float vx, float vy, float vz) {
        x = vx;
        y = vy;
        z = vz;
    }
    // this += other.
    CVector3& Add(const CVector3& other);
    // *out := this - other; returns out.
    CVector3* Subtract(CVector3* out, const CVector3& other) const;
    // Multiplies x, y, z by their own factors.
    CVector3& Scale(float sx, float sy, float sz);
    float Dot(const CVector3& other) const { return x * other.x + y * other.y + z * other.z; }
    // this := a x b (either may be this).
    CVector3& Cross(const CVector3& a, const CVector3& b);
    float Length() const;
    // this := this (or source) times 1 / length; a zero vector gives non-finite components.
    CVector3& Normalize();
    CVector3& Normalize(const CVector3& source);
    // The direction times the matrix's upper-left 3 x 3; no translation.
    CVector3& TransformNormal(const CMatrix& matrix);
    CVector3& TransformNormal(const CVector3& source, const CMatrix& matrix);
    // The point times the matrix: the 3 x 3 part plus the translation row; no division by w.
    CVector3& TransformCoord(const CMatrix& matrix);
    CVector3& TransformCoord(const CVector3& source, const CMatrix& matrix);

    float x;
    float y;
    float z;
};
