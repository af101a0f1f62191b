// The software rasteriser: triangles, lines and points of screen-space vertices into a 32-bit
// ARGB target, with Direct3D 9's rules (pixel centres at integers, top-left fill rule),
// perspective-correct attributes, fixed-function texture stages, vertex fog, alpha test, the
// depth test against a float z-buffer and blending (the same factors for alpha as for colour).
// The device turns its states into a DrawState once a draw call; its vertex processing
// (pre-transformed vertices, the matrices, or an emulated vertex shader, then clipping) hands
// ScreenVertex records in.
#pragma once
#include <cstdint>

#include "platform/d3d/d3d_types.h"

namespace d3d {

class Surface;

// One vertex after vertex processing: screen position, 1/w, colours, texture coordinates.
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float tex[MAX_TEXTURES][2];
    float fog = 1.0f;  // 1: the pixel's own colour, 0: the fog colour
};

struct SamplerSetup {
    const uint32_t* texels = nullptr;  // ARGB rows, width apart; null: no texture bound
    uint32_t width = 0, height = 0;
    uint32_t alphaOr = 0;  // 0xFF000000 for formats without alpha
    uint32_t addressU = TADDRESS_WRAP, addressV = TADDRESS_WRAP;
    uint32_t border = 0;
    uint32_t magFilter = TEXF_POINT, minFilter = TEXF_POINT;
    Surface* level = nullptr;  // the texture level the texels are, for its rows' visible spans
};

struct StageSetup {
    uint32_t colorOp = TOP_DISABLE, colorArg1 = TA_TEXTURE, colorArg2 = TA_CURRENT;
    uint32_t alphaOp = TOP_DISABLE, alphaArg1 = TA_TEXTURE, alphaArg2 = TA_CURRENT;
    uint32_t texCoordIndex = 0;
};

// Everything a draw call's pixels depend on, taken from the device's states.
struct DrawState {
    uint32_t* target = nullptr;  // ARGB rows of targetWidth pixels
    uint32_t targetWidth = 0, targetHeight = 0;
    uint32_t targetAlphaOr = 0;    // 0xFF000000 when the target keeps no alpha
    bool targetAlphaFull = false;  // every target pixel's alpha is 255 (as far as is known)
    int32_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;  // viewport, scissor
    bool blendEnable = false;
    uint32_t srcBlend = BLEND_ONE, destBlend = BLEND_ZERO, blendOp = BLENDOP_ADD;
    uint32_t blendFactor = 0xFFFFFFFFu;
    bool alphaTest = false;
    uint32_t alphaFunc = CMP_ALWAYS, alphaRef = 0;
    uint32_t cullMode = CULL_NONE;
    uint32_t shadeMode = SHADE_GOURAUD;
    uint32_t textureFactor = 0xFFFFFFFFu;
    // Depth: one float a pixel, depthPitch floats a row; tested only with a buffer and zTest.
    float* depth = nullptr;
    uint32_t depthPitch = 0;
    bool zTest = false, zWrite = false;
    uint32_t zFunc = CMP_LESSEQUAL;
    bool fog = false;
    uint32_t fogColor = 0;
    uint32_t stageCount = 0;  // stages before the first disabled one
    StageSetup stages[MAX_TEXTURES];
    SamplerSetup samplers[MAX_TEXTURES];
};

class Rasterizer {
  public:
    // Takes the states of the draw call that follows. Each pixel it covers is blended `times`
    // times over, as that many calls would, when their primitives cover no pixel twice and read
    // neither the target nor a depth buffer.
    void Begin(const DrawState& state, int times = 1);
    void DrawTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);
    // The two triangles (a, b, c), (a, c, d), as those two calls would draw them.
    void DrawFan(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                 const ScreenVertex& d);
    // The triangle `one`, then the triangle `two`, as those two calls would draw them.
    void DrawPair(const ScreenVertex* const one[3], const ScreenVertex* const two[3]);
    void DrawLine(const ScreenVertex& a, const ScreenVertex& b);
    void DrawPoint(const ScreenVertex& a);

    // Per-pixel building blocks, exposed for the tests that check them one by one.
    static uint32_t CombineStages(const DrawState& s, uint32_t diffuse, const uint32_t* texels);
    static uint32_t BlendPixel(const DrawState& s, uint32_t src, uint32_t dst);
    static bool AlphaTestPasses(const DrawState& s, uint32_t src);
    static bool Compare(uint32_t func, float value, float reference);
    // The colour mixed with the fog colour by the factor f (1 keeps the colour); alpha stays.
    static uint32_t ApplyFog(uint32_t colour, uint32_t fogColour, float f);
    static uint32_t Sample(const SamplerSetup& smp, float u, float v, bool minify);

    // Whether the fan (q0, q1, q2), (q0, q2, q3) covers every pixel of s's clip rectangle: its
    // snapped corners make an axis-aligned rectangle reaching over the clip rectangle, with q0
    // and q2 opposite, and the culling keeps it.
    static bool FanFillsClip(const DrawState& s, const ScreenVertex* const q[4]);
    // Whether every pixel that a draw in state s of the vertices q covers comes out the same
    // whatever the target held there: no depth or alpha test can leave it, and the blend gives
    // the source (a copy, or the source-alpha blend of a source that is opaque everywhere).
    static bool IgnoresTarget(const DrawState& s, const ScreenVertex* const q[4]);

  private:
    using Blender = void (*)(uint32_t* dst, const uint32_t* src, int n, const DrawState& s,
                             int times);
    struct Triangle;  // per-triangle setup (planes, chosen path)
    struct Edge {
        int64_t dX, dY, Xa, Ya, bias;
    };

    void DrawClippedTriangle(const ScreenVertex* v[3]);
    bool WalkRectangle(const Triangle* t, const int64_t (*X)[3], const int64_t (*Y)[3]);
    bool SetupSnapped(const ScreenVertex* v[3], Triangle* t, int64_t* X, int64_t* Y);
    static void MakeEdges(const int64_t* X, const int64_t* Y, Edge* e);
    bool RowSpan(const Edge* e, int y, int* first, int* last) const;
    void SetupTriangle(Triangle* t, const ScreenVertex* const v[3], const double* px,
                       const double* py);
    void WalkTriangle(const Triangle& t, const int64_t* X, const int64_t* Y);
    bool RowsToWalk(const int64_t* Y, int* first, int* last, int count = 3) const;
    // start: the texel coordinates at x0 in 16.16 (U, V) when already worked out, or null.
    void ShadeSpan(const Triangle& t, int y, int x0, int x1, const int64_t* start = nullptr);
    // Shades the pixels from x0 to x1 into out; pass[i] = 0 for a pixel that the depth or alpha
    // test rejects (the z-buffer is written for the others when z writes are on).
    void ShadeSpanGeneric(const Triangle& t, int y, int x0, int x1, uint32_t* out, uint8_t* pass);
    // Shades *count pixels from x0 into out (or points *direct at texels to blend as they are);
    // may narrow the span to the pixels that can change, *skip of them left out at the start.
    // start: the texel coordinates at x0 in 16.16 (U, V) when already worked out, or null.
    void ShadeSpanTexture(const Triangle& t, int y, int x0, int* skip, int* count, uint32_t* out,
                          const uint32_t** direct, const int64_t* start);
    void WritePixelGeneric(int x, int y, float z, uint32_t src);
    // The depth test of pixel (x, y) at depth z, with the z write when it passes.
    bool DepthPasses(int x, int y, float z, bool write);

    static constexpr int kChunk = 1024;
    DrawState s_;
    Blender blender_ = nullptr;
    int times_ = 1;
    uint32_t scratch_[kChunk];
    uint8_t pass_[kChunk];
};

}  // namespace d3d
