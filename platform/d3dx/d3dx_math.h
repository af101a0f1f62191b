// Matrix maths of the D3DX kind: 4 x 4 matrices as sixteen floats in row-major order (element
// (r, c) at 4r + c), in the row-vector convention, so the product A x B applies A first.
#pragma once

namespace d3dx {

// out := a x b. out may be a or b. Returns out.
float* MatrixMultiply(float* out, const float* a, const float* b);

// out := the inverse of m; out may be m. The determinant goes to *determinant when that is not
// null. A singular matrix (determinant 0 or not finite, or an inverse too large for single
// precision) leaves out untouched and answers null; otherwise answers out.
float* MatrixInverse(float* out, float* determinant, const float* m);

// Quaternions as four floats (x, y, z, w). A unit quaternion q stands for the rotation whose
// row-vector matrix MatrixRotationQuaternion gives; QuaternionRotationMatrix is its inverse for
// a pure rotation (the upper-left 3 x 3 of m).
float* MatrixRotationQuaternion(float* out, const float* q);
float* QuaternionRotationMatrix(float* out, const float* m);
// The spherical interpolation from a (t = 0) to b (t = 1) the short way round (b is taken
// negated when the two lie more than a half turn apart); nearly equal quaternions are mixed
// linearly. out may be a or b.
float* QuaternionSlerp(float* out, const float* a, const float* b, float t);

}  // namespace d3dx
