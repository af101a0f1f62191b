// The one vertex record of all flat 2D rendering (pre-transformed screen pixels).
#pragma once
#include <cstdint>

// 52 bytes, flexible vertex format XYZRHW | DIFFUSE | TEX4. The primitive batches keep only the
// first 20 + 8 * t bytes of it for t texture-coordinate sets.
struct VESKVERTEX2D {
    float x, y;        // screen position in pixels
    float z;           // depth
    float rhw;         // 1 / w; 1.0 for flat rendering
    uint32_t diffuse;  // A8R8G8B8
    float uv[4][2];    // (u, v) of texture stages 0 to 3
};
static_assert(sizeof(VESKVERTEX2D) == 52);

inline constexpr uint32_t kVeskVertex2DFvf = 0x444;  // XYZRHW | DIFFUSE | TEX4

// The format and stored size of a vertex that keeps t (0 to 4) texture-coordinate sets.
constexpr uint32_t VeskVertex2DFvf(int32_t t) {
    return 0x44u | uint32_t(t) << 8;
}
constexpr uint32_t VeskVertex2DSize(int32_t t) {
    return 20u + 8u * uint32_t(t);
}
