// Matrix product and inverse.
#include "platform/d3dx/d3dx_math.h"

#include <cfloat>
#include <cmath>

namespace d3dx {
namespace {

// Narrowing a double beyond the float range is undefined; such values become infinities here.
float ToFloat(double value) {
    if (value > FLT_MAX) return HUGE_VALF;
    if (value < -FLT_MAX) return -HUGE_VALF;
    return static_cast<float>(value);
}

}  // namespace

float* MatrixMultiply(float* out, const float* a, const float* b) {
    float product[16];
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            product[4 * row + column] =
                a[4 * row + 0] * b[0 + column] + a[4 * row + 1] * b[4 + column] +
                a[4 * row + 2] * b[8 + column] + a[4 * row + 3] * b[12 + column];
        }
    }
    for (int i = 0; i < 16; ++i) out[i] = product[i];
    return out;
}

// The adjugate over the determinant, with the cofactors built from the 2 x 2 minors of the top
// two and the bottom two rows. Worked in double, so that a matrix whose rows are exactly
// dependent (a zero scale, a repeated axis) comes out with a determinant of exactly 0.
float* MatrixInverse(float* out, float* determinant, const float* m) {
    double a[16];
    for (int i = 0; i < 16; ++i) a[i] = m[i];
    const double a00 = a[0], a01 = a[1], a02 = a[2], a03 = a[3];
    const double a10 = a[4], a11 = a[5], a12 = a[6], a13 = a[7];
    const double a20 = a[8], a21 = a[9], a22 = a[10], a23 = a[11];
    const double a30 = a[12], a31 = a[13], a32 = a[14], a33 = a[15];

    const double s0 = a00 * a11 - a10 * a01;
    const double s1 = a00 * a12 - a10 * a02;
    const double s2 = a00 * a13 - a10 * a03;
    const double s3 = a01 * a12 - a11 * a02;
    const double s4 = a01 * a13 - a11 * a03;
    const double s5 = a02 * a13 - a12 * a03;
    const double c5 = a22 * a33 - a32 * a23;
    const double c4 = a21 * a33 - a31 * a23;
    const double c3 = a21 * a32 - a31 * a22;
    const double c2 = a20 * a33 - a30 * a23;
    const double c1 = a20 * a32 - a30 * a22;
    const double c0 = a20 * a31 - a30 * a21;

    const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (determinant) *determinant = ToFloat(det);
    if (det == 0.0 || !std::isfinite(det)) return nullptr;

    const double adjugate[16] = {
        a11 * c5 - a12 * c4 + a13 * c3,  -a01 * c5 + a02 * c4 - a03 * c3,
        a31 * s5 - a32 * s4 + a33 * s3,  -a21 * s5 + a22 * s4 - a23 * s3,
        -a10 * c5 + a12 * c2 - a13 * c1, a00 * c5 - a02 * c2 + a03 * c1,
        -a30 * s5 + a32 * s2 - a33 * s1, a20 * s5 - a22 * s2 + a23 * s1,
        a10 * c4 - a11 * c2 + a13 * c0,  -a00 * c4 + a01 * c2 - a03 * c0,
        a30 * s4 - a31 * s2 + a33 * s0,  -a20 * s4 + a21 * s2 - a23 * s0,
        -a10 * c3 + a11 * c1 - a12 * c0, a00 * c3 - a01 * c1 + a02 * c0,
        -a30 * s3 + a31 * s1 - a32 * s0, a20 * s3 - a21 * s1 + a22 * s0,
    };
    // A determinant so small that the inverse overflows single precision counts as singular too.
    const double scale = 1.0 / det;
    float inverse[16];
    for (int i = 0; i < 16; ++i) {
        inverse[i] = ToFloat(adjugate[i] * scale);
        if (!std::isfinite(inverse[i])) return nullptr;
    }
    for (int i = 0; i < 16; ++i) out[i] = inverse[i];
    return out;
}

float* MatrixRotationQuaternion(float* out, const float* q) {
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    const float m[16] = {1 - 2 * (y * y + z * z),
                         2 * (x * y + z * w),
                         2 * (x * z - y * w),
                         0,
                         2 * (x * y - z * w),
                         1 - 2 * (x * x + z * z),
                         2 * (y * z + x * w),
                         0,
                         2 * (x * z + y * w),
                         2 * (y * z - x * w),
                         1 - 2 * (x * x + y * y),
                         0,
                         0,
                         0,
                         0,
                         1};
    for (int i = 0; i < 16; ++i) out[i] = m[i];
    return out;
}

// The largest of w, x, y, z is found from the trace and the diagonal first, so that the root
// taken is never of a small number.
float* QuaternionRotationMatrix(float* out, const float* m) {
    const float m00 = m[0], m11 = m[5], m22 = m[10], trace = m00 + m11 + m22;
    float x, y, z, w;
    if (trace > 0) {
        const float s = std::sqrt(trace + 1.0f) * 2;
        w = 0.25f * s;
        x = (m[6] - m[9]) / s;
        y = (m[8] - m[2]) / s;
        z = (m[1] - m[4]) / s;
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        x = 0.25f * s;
        w = (m[6] - m[9]) / s;
        y = (m[1] + m[4]) / s;
        z = (m[8] + m[2]) / s;
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        y = 0.25f * s;
        w = (m[8] - m[2]) / s;
        x = (m[1] + m[4]) / s;
        z = (m[6] + m[9]) / s;
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        z = 0.25f * s;
        w = (m[1] - m[4]) / s;
        x = (m[8] + m[2]) / s;
        y = (m[6] + m[9]) / s;
    }
    out[0] = x, out[1] = y, out[2] = z, out[3] = w;
    return out;
}

float* QuaternionSlerp(float* out, const float* a, const float* b, float t) {
    float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    float sign = 1.0f;
    if (dot < 0) {
        dot = -dot;
        sign = -1.0f;
    }
    float ka = 1.0f - t, kb = t;
    if (dot < 0.9999f) {
        const float angle = std::acos(dot), s = std::sin(angle);
        ka = std::sin((1.0f - t) * angle) / s;
        kb = std::sin(t * angle) / s;
    }
    kb *= sign;
    for (int i = 0; i < 4; ++i) out[i] = a[i] * ka + b[i] * kb;
    return out;
}

}  // namespace d3dx
