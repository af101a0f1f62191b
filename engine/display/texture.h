// The engine's picture object: one library texture with its sizes, colour key, angle, alpha, the
// cut (source) and position (destination) rectangles, the running moves and pixel effects, and
// the saved copy that layer_save / layer_reset work with. Every layer owns one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// The pixel effects. Rectangles are in texture pixels; the values that change each frame are
// f32 and end exactly on their (whole-number) targets.
struct QVCircleEffect {
    QVPixelRect rect;
    int32_t centerX = 0, centerY = 0;
    float radiusX = 0, radiusY = 0, stepX = 0, stepY = 0;
    int32_t targetX = 0, targetY = 0;
    uint32_t frames = 0;
};
struct QVWaveEffect {
    QVPixelRect rect;
    float amplitude = 0, length = 0, phase = 0;
    float step[3] = {0, 0, 0};
    int32_t target[3] = {0, 0, 0};
    uint32_t frames = 0;
};
struct QVColorReverseEffect {
    QVPixelRect rect;
    int32_t table[256];  // entry c = 255 - 2c, the full change of byte c
    uint32_t frame = 0, total = 0;
};
struct QVMosaicEffect {
    QVPixelRect rect;
    float width = 0, height = 0, stepW = 0, stepH = 0;
    int32_t targetW = 0, targetH = 0;
    uint32_t frames = 0;
};
struct QVBlurEffect {
    QVPixelRect rect;
    float strength = 0, step = 0;
    int32_t target = 0;
    uint32_t frames = 0;
    std::vector<uint32_t> rows;  // scratch: horizontal box sums, kept between frames
};
struct QVQuakeEffect {
    VESKRECT base{0, 0, 0, 0};
    float stepX = 0, stepY = 0;
    float change = 0;  // amplitude change per pass
    float amplitude = 0;
    uint32_t half = 0;     // frames of half a pass as computed
    uint32_t halfMin = 1;  // the same, at least 1
    uint32_t framesLeft = 0;
    uint32_t passes = 0;  // 0xFFFFFFFF: endless
    uint8_t quadrant = 0;
    uint8_t kind = 0;  // 1 horizontal, 2 vertical, 4 random
};
struct QVMappingEffect {
    QVPixelRect rect;
    float level = 0, levelStep = 0;
    int32_t target = 255;  // the level at which every pixel has started to fade
    uint32_t alphaStep = 0;
    uint32_t frames = 0;
    std::vector<uint8_t> map;  // the mapping picture's red values, the only part a frame reads
    int32_t mapWidth = 0, mapHeight = 0;
};

inline constexpr uint32_t kEndlessQuake = 0xFFFFFFFFu;
enum : uint8_t { kQuakeHorizontal = 1, kQuakeVertical = 2, kQuakeRandom = 4 };

// The bits of QVTexture::Execute's result, one per running state.
enum : uint32_t {
    kTexRotate = 1,
    kTexAlpha = 2,
    kTexCut = 4,
    kTexPosition = 8,
    kTexCircle = 16,
    kTexWave = 32,
    kTexColorReverse = 64,
    kTexMosaic = 128,
    kTexBlur = 256,
    kTexQuake = 512,
    kTexMapping = 1024,
};

// The engine creates every library texture with this request code (32-bit ARGB).
inline constexpr VESKFORMAT kEngineFormat = 12;

#ifdef QV_RELEASE
// The picture of the image pack's entry of `name` (the name's key), decoded from its bytes, or
// of the file of that name when the pack lacks it; null after its report. Defined by the release
// runtime (engine/release), which owns the packs.
VTEXTURE CreateTextureFromPack(const char* name, VESKFORMAT format, uint32_t colorKey);
// Closes the image pack (the last layer is gone at the end of the run).
void CloseImagePack();
#endif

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
    // A rectangle layer's own size, its rectangle's (0 for every other layer): the picture it
    // shares stays whole for the effects and fills, but the layer is shown at its own size.
    int32_t ownWidth = 0, ownHeight = 0;
    uint32_t colorKey = 0xFF000000u;
    double angle = 0.0;
    std::unique_ptr<QVRotateMove> rotate;
    double alpha = 0.0;
    std::unique_ptr<QVAlphaMove> alphaMove;
    VESKRECT cut{0, 0, 0, 0};
    std::unique_ptr<QVRectMove> cutMove;
    VESKRECT position{0, 0, 0, 0};
    std::unique_ptr<QVRectMove> positionMove;
    std::unique_ptr<QVCircleEffect> circle;
    std::unique_ptr<QVWaveEffect> wave;
    std::unique_ptr<QVColorReverseEffect> colorReverse;
    std::unique_ptr<QVMosaicEffect> mosaic;
    std::unique_ptr<QVBlurEffect> blur;
    std::unique_ptr<QVQuakeEffect> quake;
    std::unique_ptr<QVMappingEffect> mapping;
    // The whole texture as it was when the running pixel effect started; every frame of it
    // reads from here, never from the picture it is writing.
    std::vector<uint32_t> backup;
    int32_t backupWidth = 0, backupHeight = 0;
    // A picture whose library texture holds only its top-left heldWidth x heldHeight pixels
    // (0 x 0: all of it); the rest of the picture is `beyond` throughout. Its sizes and
    // rectangles are the whole picture's, and whatever reads or changes its pixels other than a
    // fill of the whole makes it whole first, so that the saving never shows. A saved copy taken
    // of it holds the same part, the rest of it `savedBeyond`.
    int32_t heldWidth = 0, heldHeight = 0;
    uint32_t beyond = 0, savedBeyond = 0;
    bool savedInPart = false;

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
    bool Held() const { return heldWidth > 0; }
    // The picture becomes the top-left part of one of width x height (a cut and a shown size
    // that covered it cover the new whole), whose rest is `rest`.
    void HoldPartOf(int32_t width, int32_t height, uint32_t rest);
    // Holds at least width x height of the picture, its pixels kept; false (reported) when the
    // larger texture cannot be made.
    bool Hold(int32_t width, int32_t height);
    bool MakeWhole() { return !Held() || Hold(textureWidth, textureHeight); }
    // A draw of `src` (picture pixels) onto `dst` cut down to what the held part shows; false
    // when it shows nothing.
    bool ClipToHeld(VESKRECT& dst, VESKRECT& src) const;

    // The size layer_show gives when none is given: the own size, else the image's.
    int32_t ShownWidth() const { return ownWidth > 0 ? ownWidth : imageWidth; }
    int32_t ShownHeight() const { return ownHeight > 0 ? ownHeight : imageHeight; }

    bool IsMoving() const;
    uint32_t Execute();
    bool Draw() const;

    void StartMoveAlpha(double step, double target);
    void StartMoveCut(const float step[4], const VESKRECT& target);
    void StartMovePosition(const float step[4], const VESKRECT& target);

    // Pixel effects. Sizes are layer pixels and rectangles (x, y, w, h) layer pixels with 0 for
    // the image's width or height; each start but the colour reversal and the quake runs its
    // first frame at once. A start replaces a running effect of its kind and brings any other
    // effect that works from the backup (circle, wave, colour reversal, mosaic, blur) to its end.
    bool StartCircle(int32_t centerX, int32_t centerY, int32_t radiusX, int32_t radiusY,
                     float stepX, float stepY, int32_t targetX, int32_t targetY, int32_t x,
                     int32_t y, int32_t w, int32_t h);
    bool StartWave(int32_t amplitude, int32_t length, int32_t phase, const float step[3],
                   const int32_t target[3], int32_t x, int32_t y, int32_t w, int32_t h);
    // Over `total` frames; 0 reverses at the first frame.
    bool ColorReverse(QVPixelRect* out, const int32_t* rect, uint32_t total);
    bool StartMosaic(int32_t blockW, int32_t blockH, float stepW, float stepH, int32_t targetW,
                     int32_t targetH, int32_t x, int32_t y, int32_t w, int32_t h);
    bool StartBlur(int32_t strength, float step, int32_t target, int32_t x, int32_t y, int32_t w,
                   int32_t h);
    // `time` ms over `passes` passes (kEndlessQuake: each pass lasts `time`), kind 1, 2 or 4.
    void StartQuake(int32_t time, float amplitude, float endAmplitude, uint32_t passes,
                    uint8_t kind);
    bool StartMapping(VTEXTURE map, float levelStep, uint32_t alphaStep, int32_t x, int32_t y,
                      int32_t w, int32_t h);
    // Alpha from the mask's red channel over the overlap of the two pictures.
    bool SetAlphaMask(VTEXTURE mask);

    bool ExeCircle();
    bool ExeWave();
    bool ExeColorReverse();
    bool ExeMosaic();
    bool ExeBlur();
    void ExeQuake();
    void ExeRandomQuake();
    bool ExeMapping();
    bool EndCircle();
    bool EndWave();
    bool EndColorReverse();
    bool EndMosaic();
    bool EndBlur();
    bool EndQuake();
    bool EndMapping();

  private:
    // The effect steps of Execute, after the four moves.
    uint32_t ExecuteEffects();
    // Ends at once, with a warning, every effect working from the backup but `starting`'s kind.
    void FinishOtherEffects(uint32_t starting);
    bool TakeBackup();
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
// A picture made from a size is held to the limit of a picture file: past it the error says so
// in the same words, and false.
bool SizeAllowed(uint64_t width, uint64_t height);
// One row of a mapping frame: each pixel whose map value is at most `level` loses `step` of its
// alpha (down to 0), the others stay; `step` is at most 255.
void MapAlphaRow(uint32_t* row, const uint8_t* map, int32_t n, int32_t level, uint32_t step);
// The same with the SSE2 loop whatever the processor has (tests compare the two).
void MapAlphaRowPortable(uint32_t* row, const uint8_t* map, int32_t n, int32_t level,
                         uint32_t step);

}  // namespace QVTextureOps
