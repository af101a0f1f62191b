// The engine's picture object: one library texture with its sizes, colour key, angle, alpha, the
// cut (source) and position (destination) rectangles, the running moves and the saved copy that
// layer_save / layer_reset work with. Every layer owns one; the pixel effects plug in beside the
// moves (their states are not built yet).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/core/vesk_texture.h"

// A rectangle in texture pixels, as left, top, right, bottom.
struct QVPixelRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The four moves. A rotation either ends on its target or, looping, runs until stopped.
struct QVRotateMove {
    double step = 0.0, target = 0.0;
    uint32_t frames = 0;
    bool loop = false;
};
struct QVAlphaMove {
    double step = 0.0, target = 0.0;
    uint32_t frames = 0;
};
struct QVRectMove {
    float step[4] = {0, 0, 0, 0};
    VESKRECT target{0, 0, 0, 0};
    uint32_t frames = 0;
};

// The bits of QVTexture::Execute's result, one per running state.
enum : uint32_t {
    kTexRotate = 1,
    kTexAlpha = 2,
    kTexCut = 4,
    kTexPosition = 8,
};

// The engine creates every library texture with this request code (32-bit ARGB).
inline constexpr VESKFORMAT kEngineFormat = 12;

class QVTexture {
  public:
    QVTexture() = default;
    QVTexture(const QVTexture&) = delete;
    QVTexture& operator=(const QVTexture&) = delete;
    ~QVTexture() { Release(); }

    VTEXTURE image = nullptr;
    VTEXTURE saved = nullptr;
    std::string fileName, maskName;
    int32_t imageWidth = 0, imageHeight = 0;
    int32_t textureWidth = 0, textureHeight = 0;
    uint32_t colorKey = 0xFF000000u;
    double angle = 0.0;
    std::unique_ptr<QVRotateMove> rotate;
    double alpha = 0.0;
    std::unique_ptr<QVAlphaMove> alphaMove;
    VESKRECT cut{0, 0, 0, 0};
    std::unique_ptr<QVRectMove> cutMove;
    VESKRECT position{0, 0, 0, 0};
    std::unique_ptr<QVRectMove> positionMove;

    // From a file (optionally a rectangle of it, x y w h in picture pixels), else an empty
    // texture of width x height filled with opaque black (none when either is 0).
    bool Create(const char* file, bool useKey, uint32_t key, int32_t width, int32_t height,
                const int32_t* source = nullptr, QVPixelRect* textureRect = nullptr,
                QVPixelRect* sourceOut = nullptr);
    // A new texture holding the (x, y, w, h) rectangle of `source` (all four pointers, else the
    // whole source), stretched over it.
    bool CopyFromVTEXTURE(VTEXTURE source, int32_t texW, int32_t texH, int32_t imgW, int32_t imgH,
                          const int32_t* x, const int32_t* y, const int32_t* w, const int32_t* h,
                          QVPixelRect* sourceOut = nullptr);
    bool CopyFromTexture(const QVTexture& source, const int32_t* x, const int32_t* y,
                         const int32_t* w, const int32_t* h, QVPixelRect* out = nullptr);
    bool CopyBackBuffer();
    // Draws the source's image (one more reference on it, so either may go first).
    void CopyGeometry(const QVTexture& source, const VESKRECT* rect);
    bool FillRect(uint32_t argb, const int32_t* x, const int32_t* y, const int32_t* w,
                  const int32_t* h, QVPixelRect* out = nullptr);
    bool Backup(bool replace);
    bool Restore();
    void Release(bool keepImage = false);

    bool IsMoving() const;
    uint32_t Execute();
    bool Draw() const;

    void StartMoveAlpha(double step, double target);
    void StartMoveCut(const float step[4], const VESKRECT& target);
    void StartMovePosition(const float step[4], const VESKRECT& target);
};

namespace QVTextureOps {

// A layer-pixel rectangle (x, y, w, h) clamped to the image and scaled to texture pixels.
QVPixelRect ClampRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t imageW, int32_t imageH,
                      int32_t texW, int32_t texH);
// The whole texture locked; null (and the lock message) on failure.
uint32_t* LockTexture(VTEXTURE texture, int32_t& pitch, int32_t& width, int32_t& height);
// Stretches the source rectangle of one picture into (x, y, w, h) of another.
void CopyPixels(void* dst, int32_t dstPitch, const void* src, int32_t srcPitch, int32_t dstW,
                int32_t dstH, d3d::Format srcFormat, const QVPixelRect& srcRect, int32_t x,
                int32_t y, int32_t w, int32_t h);
bool CopyVTEXTURE(VTEXTURE src, VTEXTURE dst, const QVPixelRect& srcRect, int32_t x, int32_t y,
                  int32_t w, int32_t h);

}  // namespace QVTextureOps
