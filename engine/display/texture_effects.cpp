// The pixel effects of an engine texture: circle, wave, colour reversal, mosaic, blur, quake and
// mapping, each with its start, its one frame and its end, and the alpha mask. Every pixel frame
// locks the texture once, works whole rows from the backup pixels taken at the start, and never
// reads outside the texture or the backup.
//
// Index
//   [SECTION] helpers
//   [SECTION] starts
//   [SECTION] frames
//   [SECTION] ends and the per-frame step
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/display/texture.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "library/core/vesk_math.h"
#include "library/core/vesk_rand.h"

namespace {

// [SECTION] helpers

// A locked texture: rows `stride` pixels apart.
struct Locked {
    uint32_t* bits = nullptr;
    int32_t stride = 0, width = 0, height = 0;
    uint32_t* Row(int32_t y) const { return bits + static_cast<ptrdiff_t>(y) * stride; }
};

bool Lock(VTEXTURE texture, Locked& out) {
    int32_t pitch = 0;
    out.bits = QVTextureOps::LockTexture(texture, pitch, out.width, out.height);
    if (!out.bits) return false;
    out.stride = pitch / 4;
    return true;
}

// The rectangle kept inside a w x h picture (an empty one stays empty).
QVPixelRect Limit(QVPixelRect r, int32_t w, int32_t h) {
    r.left = std::clamp(r.left, 0, std::max(w, 0));
    r.right = std::clamp(r.right, r.left, std::max(w, 0));
    r.top = std::clamp(r.top, 0, std::max(h, 0));
    r.bottom = std::clamp(r.bottom, r.top, std::max(h, 0));
    return r;
}

// Frames to go from `from` to `to` at `step` a frame; 0 for a step of 0.
uint32_t FrameCount(double from, double to, float step) {
    if (step == 0.0f) return 0;
    double f = std::fabs((to - from) / static_cast<double>(step));
    if (!(f >= 0.0)) return 0;
    return f < 4294967295.0 ? static_cast<uint32_t>(f) : 0xFFFFFFFFu;
}

uint32_t FirstFrameCount(std::initializer_list<std::array<double, 3>> values) {
    for (const auto& v : values)
        if (v[2] != 0.0) return FrameCount(v[0], v[1], static_cast<float>(v[2]));
    return 0;
}

float ScaleX(const QVTexture& t) {
    return t.imageWidth ? static_cast<float>(t.textureWidth) / static_cast<float>(t.imageWidth)
                        : 1.0f;
}
float ScaleY(const QVTexture& t) {
    return t.imageHeight ? static_cast<float>(t.textureHeight) / static_cast<float>(t.imageHeight)
                         : 1.0f;
}

QVPixelRect EffectRect(const QVTexture& t, int32_t x, int32_t y, int32_t w, int32_t h) {
    return QVTextureOps::ClampRect(x, y, w == 0 ? t.imageWidth : w, h == 0 ? t.imageHeight : h,
                                   t.imageWidth, t.imageHeight, t.textureWidth, t.textureHeight);
}

int32_t Trunc(float v) {
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return v > 0 ? INT32_MAX : 0;
    return static_cast<int32_t>(v);
}

const char kMosaicLock[] = "QVTexture::ExeMosaic(2) テクスチャのロックに失敗\n";

// The vertical half of the blur: a running sum of n rows of horizontal box sums (rows `lo` to
// `hi` of the texture, `rw` pixels of four channels each) down every column of the rectangle,
// divided by n x n exactly (a double estimate put right by one integer check).
template <typename Sum>
void BlurColumns(const std::vector<uint32_t>& rows, int64_t lo, int64_t hi, int32_t rw,
                 const Locked& l, const QVPixelRect& r, int64_t A, int64_t n) {
    const size_t width = static_cast<size_t>(rw) * 4;
    const Sum area = static_cast<Sum>(n) * static_cast<Sum>(n);
    const double inverse = 1.0 / static_cast<double>(area);
    std::vector<Sum> column(width, 0);
    Sum* sum = column.data();
    auto add = [&](int64_t row) {
        if (row < lo || row >= hi) return;
        const uint32_t* s = rows.data() + static_cast<size_t>(row - lo) * width;
        for (size_t k = 0; k < width; ++k) sum[k] += s[k];
    };
    auto remove = [&](int64_t row) {
        if (row < lo || row >= hi) return;
        const uint32_t* s = rows.data() + static_cast<size_t>(row - lo) * width;
        for (size_t k = 0; k < width; ++k) sum[k] -= s[k];
    };
    for (int64_t row = std::max<int64_t>(r.top - A, lo - 1); row < r.top - A + n - 1; ++row) {
        if (row >= hi) break;
        add(row);
    }
    // Up to a box of 256 x 256 the division is a multiply and a shift: with m = ceil(2^k / area)
    // and 2^k above 255 x area^2, floor(v x m / 2^k) is exact for every sum v <= 255 x area.
    int shift = 0;
    uint64_t magic = 0;
    if (n <= 256) {
        uint64_t limit = 255ull * static_cast<uint64_t>(area) * static_cast<uint64_t>(area);
        while (shift < 63 && (1ull << shift) <= limit) ++shift;
        magic = ((1ull << shift) + static_cast<uint64_t>(area) - 1) / static_cast<uint64_t>(area);
    }
    for (int32_t y = r.top; y < r.bottom; ++y) {
        add(y - A + n - 1);
        uint32_t* out = l.Row(y) + r.left;
        if (magic) {
            for (int32_t x = 0; x < rw; ++x) {
                const Sum* v = sum + static_cast<size_t>(x) * 4;
                uint32_t pixel = 0;
                for (int c = 0; c < 4; ++c)
                    pixel = pixel << 8 |
                            (static_cast<uint32_t>((static_cast<uint64_t>(v[c]) * magic) >> shift) &
                             0xFF);
                out[x] = pixel;
            }
        } else {
            for (int32_t x = 0; x < rw; ++x) {
                const Sum* v = sum + static_cast<size_t>(x) * 4;
                uint32_t pixel = 0;
                for (int c = 0; c < 4; ++c) {
                    Sum q = static_cast<Sum>(static_cast<double>(v[c]) * inverse);
                    if ((q + 1) * area <= v[c])
                        ++q;
                    else if (q * area > v[c])
                        --q;
                    pixel = pixel << 8 | (static_cast<uint32_t>(q) & 0xFF);
                }
                out[x] = pixel;
            }
        }
        remove(y - A);
    }
}

// The mapping step of eight pixels (AVX2) or four (SSE2): the alpha byte less the step,
// saturating at 0, where the map value is not above the level; a pixel of alpha 0 stays 0.
__attribute__((target("avx2"))) void MapAlphaRowAvx2(uint32_t* row, const uint8_t* map, int32_t n,
                                                     int32_t level, uint32_t step) {
    const __m256i levels = _mm256_set1_epi32(level);
    const __m256i steps = _mm256_set1_epi32(static_cast<int32_t>(step << 24));
    int32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        int64_t values;
        std::memcpy(&values, map + x, 8);
        const __m256i v = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(values));
        const __m256i keep = _mm256_cmpgt_epi32(v, levels);
        auto* p = reinterpret_cast<__m256i*>(row + x);
        const __m256i c = _mm256_loadu_si256(p);
        _mm256_storeu_si256(p, _mm256_blendv_epi8(_mm256_subs_epu8(c, steps), c, keep));
    }
    for (; x < n; ++x) {
        if (map[x] > level) continue;
        const uint32_t a = row[x] >> 24;
        row[x] = (row[x] & 0x00FFFFFFu) | (a > step ? a - step : 0) << 24;
    }
}

void MapAlphaRowSse2(uint32_t* row, const uint8_t* map, int32_t n, int32_t level, uint32_t step) {
    const __m128i levels = _mm_set1_epi32(level);
    const __m128i steps = _mm_set1_epi32(static_cast<int32_t>(step << 24));
    const __m128i zero = _mm_setzero_si128();
    int32_t x = 0;
    for (; x + 4 <= n; x += 4) {
        int32_t values;
        std::memcpy(&values, map + x, 4);
        const __m128i v =
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(values), zero), zero);
        const __m128i keep = _mm_cmpgt_epi32(v, levels);
        auto* p = reinterpret_cast<__m128i*>(row + x);
        const __m128i c = _mm_loadu_si128(p);
        _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(keep, c),
                                         _mm_andnot_si128(keep, _mm_subs_epu8(c, steps))));
    }
    for (; x < n; ++x) {
        if (map[x] > level) continue;
        const uint32_t a = row[x] >> 24;
        row[x] = (row[x] & 0x00FFFFFFu) | (a > step ? a - step : 0) << 24;
    }
}

using MapRow = void (*)(uint32_t*, const uint8_t*, int32_t, int32_t, uint32_t);
const MapRow g_mapAlphaRow = __builtin_cpu_supports("avx2") ? MapAlphaRowAvx2 : MapAlphaRowSse2;

}  // namespace

void QVTextureOps::MapAlphaRow(uint32_t* row, const uint8_t* map, int32_t n, int32_t level,
                               uint32_t step) {
    g_mapAlphaRow(row, map, n, level, std::min<uint32_t>(step, 255));
}

void QVTextureOps::MapAlphaRowPortable(uint32_t* row, const uint8_t* map, int32_t n, int32_t level,
                                       uint32_t step) {
    MapAlphaRowSse2(row, map, n, level, std::min<uint32_t>(step, 255));
}

// Copies the whole texture into the backup pixels.
bool QVTexture::TakeBackup() {
    Locked l;
    if (!Lock(image, l)) return false;
    backup.resize(static_cast<size_t>(l.width) * static_cast<size_t>(l.height));
    for (int32_t y = 0; y < l.height; ++y)
        std::memcpy(backup.data() + static_cast<size_t>(y) * l.width, l.Row(y),
                    static_cast<size_t>(l.width) * 4);
    backupWidth = l.width;
    backupHeight = l.height;
    VeskTexture::Unlock(image, false);
    return true;
}

// [SECTION] starts

bool QVTexture::StartCircle(int32_t centerX, int32_t centerY, int32_t radiusX, int32_t radiusY,
                            float stepX, float stepY, int32_t targetX, int32_t targetY, int32_t x,
                            int32_t y, int32_t w, int32_t h) {
    FinishOtherEffects(kTexCircle);
    circle.reset();
    if (!MakeWhole() || !Backup(false)) {
        ReportInternalError("QVTexture::StartCircle(2) バックアップに失敗\n");
        return false;
    }
    if (!TakeBackup()) {
        ReportInternalError("QVTexture::StartCircle(4) テクスチャのロックに失敗\n");
        return false;
    }
    float sx = ScaleX(*this), sy = ScaleY(*this);
    auto c = std::make_unique<QVCircleEffect>();
    c->rect = EffectRect(*this, x, y, w, h);
    c->centerX = Trunc(static_cast<float>(centerX) * sx);
    c->centerY = Trunc(static_cast<float>(centerY) * sy);
    c->radiusX = static_cast<float>(radiusX) * sx;
    c->radiusY = static_cast<float>(radiusY) * sy;
    c->stepX = stepX * sx;
    c->stepY = stepY * sy;
    c->targetX = Trunc(static_cast<float>(targetX) * sx);
    c->targetY = Trunc(static_cast<float>(targetY) * sy);
    c->frames = FirstFrameCount(
        {{c->radiusX, double(c->targetX), c->stepX}, {c->radiusY, double(c->targetY), c->stepY}});
    circle = std::move(c);
    if (!ExeCircle()) {
        circle.reset();
        return false;
    }
    return true;
}

bool QVTexture::StartWave(int32_t amplitude, int32_t length, int32_t phase, const float step[3],
                          const int32_t target[3], int32_t x, int32_t y, int32_t w, int32_t h) {
    FinishOtherEffects(kTexWave);
    wave.reset();
    if (!MakeWhole() || !Backup(false)) {
        ReportInternalError("QVTexture::StartWave(2) バックアップに失敗\n");
        return false;
    }
    if (!TakeBackup()) {
        ReportInternalError("QVTexture::StartWave(4) テクスチャのロックに失敗\n");
        return false;
    }
    // The amplitude is a horizontal distance, the wave length and phase count rows.
    float sx = ScaleX(*this), sy = ScaleY(*this);
    const float scale[3] = {sx, sy, sy};
    auto v = std::make_unique<QVWaveEffect>();
    v->rect = EffectRect(*this, x, y, w, h);
    float* value[3] = {&v->amplitude, &v->length, &v->phase};
    const int32_t start[3] = {amplitude, length, phase};
    for (int k = 0; k < 3; ++k) {
        *value[k] = static_cast<float>(start[k]) * scale[k];
        v->step[k] = step[k] * scale[k];
        v->target[k] = Trunc(static_cast<float>(target[k]) * scale[k]);
    }
    v->frames = FirstFrameCount({{v->amplitude, double(v->target[0]), v->step[0]},
                                 {v->length, double(v->target[1]), v->step[1]},
                                 {v->phase, double(v->target[2]), v->step[2]}});
    wave = std::move(v);
    if (!ExeWave()) {
        wave.reset();
        return false;
    }
    return true;
}

bool QVTexture::ColorReverse(QVPixelRect* out, const int32_t* rect, uint32_t total) {
    FinishOtherEffects(kTexColorReverse);
    colorReverse.reset();
    if (!MakeWhole() || !Backup(false)) {
        ReportInternalError("QVTexture::ColorReverse(2) バックアップに失敗\n");
        return false;
    }
    if (!TakeBackup()) {
        ReportInternalError("QVTexture::StartCircle(4) テクスチャのロックに失敗\n");
        return false;
    }
    auto c = std::make_unique<QVColorReverseEffect>();
    c->rect = rect ? EffectRect(*this, rect[0], rect[1], rect[2], rect[3])
                   : EffectRect(*this, 0, 0, 0, 0);
    for (int32_t k = 0; k < 256; ++k) c->table[k] = 255 - 2 * k;
    // Frames count from 1, so the reversal is complete on the last of `total` frames.
    c->frame = 1;
    c->total = total;
    if (out) *out = c->rect;
    colorReverse = std::move(c);
    return true;
}

bool QVTexture::StartMosaic(int32_t blockW, int32_t blockH, float stepW, float stepH,
                            int32_t targetW, int32_t targetH, int32_t x, int32_t y, int32_t w,
                            int32_t h) {
    FinishOtherEffects(kTexMosaic);
    mosaic.reset();
    if (!MakeWhole() || !Backup(false)) {
        ReportInternalError("QVTexture::StartMosaic(2) バックアップに失敗\n");
        return false;
    }
    if (!TakeBackup()) {
        ReportInternalError("QVTexture::StartMosaic(4) テクスチャのロックに失敗\n");
        return false;
    }
    float sx = ScaleX(*this), sy = ScaleY(*this);
    auto m = std::make_unique<QVMosaicEffect>();
    m->rect = EffectRect(*this, x, y, w, h);
    m->width = static_cast<float>(blockW) * sx;
    m->height = static_cast<float>(blockH) * sy;
    m->stepW = stepW * sx;
    m->stepH = stepH * sy;
    m->targetW = Trunc(static_cast<float>(targetW) * sx);
    m->targetH = Trunc(static_cast<float>(targetH) * sy);
    m->frames = FirstFrameCount(
        {{m->width, double(m->targetW), m->stepW}, {m->height, double(m->targetH), m->stepH}});
    mosaic = std::move(m);
    if (!ExeMosaic()) {
        mosaic.reset();
        return false;
    }
    return true;
}

bool QVTexture::StartBlur(int32_t strength, float step, int32_t target, int32_t x, int32_t y,
                          int32_t w, int32_t h) {
    FinishOtherEffects(kTexBlur);
    blur.reset();
    if (!MakeWhole() || !Backup(false)) {
        ReportInternalError("QVTexture::StartBlur(2) バックアップに失敗\n");
        return false;
    }
    if (!TakeBackup()) {
        ReportInternalError("QVTexture::StartBlur(4) テクスチャのロックに失敗\n");
        return false;
    }
    auto b = std::make_unique<QVBlurEffect>();
    b->rect = EffectRect(*this, x, y, w, h);
    b->strength = static_cast<float>(strength);
    b->step = step;
    b->target = target;
    b->frames = FrameCount(strength, target, step);
    blur = std::move(b);
    if (!ExeBlur()) {
        blur.reset();
        return false;
    }
    return true;
}

void QVTexture::StartQuake(int32_t time, float amplitude, float endAmplitude, uint32_t passes,
                           uint8_t kind) {
    quake.reset();
    auto q = std::make_unique<QVQuakeEffect>();
    float sign = 1.0f;
    if (amplitude < 0) {
        sign = -1.0f;
        amplitude = -amplitude;
    }
    q->base = position;
    q->amplitude = amplitude;
    double frames = static_cast<double>(QVSystem::State().frameRate) / 1000.0 * time;
    uint32_t whole = frames >= 0.0 && frames < 4294967295.0 ? static_cast<uint32_t>(frames) : 0;
    if (passes == kEndlessQuake || passes == 0) {
        // Endless: each pass (out and back) lasts the given time.
        passes = kEndlessQuake;
        q->half = whole / 2;
        q->change = 0.0f;
    } else {
        q->half = static_cast<uint32_t>(static_cast<uint64_t>(whole) / (2ull * passes));
        q->change = (endAmplitude - amplitude) / static_cast<float>(passes);
    }
    q->halfMin = std::max<uint32_t>(q->half, 1);
    q->passes = passes;
    q->kind = kind;
    q->framesLeft = q->halfMin;
    float first = static_cast<float>(q->halfMin);
    if (kind == kQuakeHorizontal) {
        q->stepX = sign * amplitude / first;
    } else if (kind == kQuakeVertical) {
        q->stepY = sign * amplitude / first;
    }
    quake = std::move(q);
    if (kind == kQuakeRandom) {
        quake->quadrant = 0;
        // The first target, reached in the first movement's frames.
        uint8_t next[4] = {2, 0, 3, 1};
        quake->quadrant = next[quake->quadrant];
        int32_t from = quake->quadrant * 0x4000;
        uint32_t angle = static_cast<uint32_t>(VeskRand::GetInt(from, from + 0x3FFF));
        float tx = quake->base.x + quake->amplitude * VeskMath::Cos(angle);
        float ty = quake->base.y + quake->amplitude * VeskMath::Sin(angle);
        quake->stepX = (tx - position.x) / first;
        quake->stepY = (ty - position.y) / first;
    }
}

bool QVTexture::StartMapping(VTEXTURE map, float levelStep, uint32_t alphaStep, int32_t x,
                             int32_t y, int32_t w, int32_t h) {
    mapping.reset();
    if (!MakeWhole() || !Backup(false)) {
        ReportInternalError("QVTexture::StartMapping(2) バックアップに失敗\n");
        return false;
    }
    if (!map) {
        ReportInternalError("QVTexture::StartMapping(4) マッピングテクスチャが無効\n");
        return false;
    }
    Locked l;
    if (!Lock(map, l)) {
        ReportInternalError("QVTexture::StartMapping(6) テクスチャのロックに失敗\n");
        return false;
    }
    auto m = std::make_unique<QVMappingEffect>();
    m->map.resize(static_cast<size_t>(l.width) * static_cast<size_t>(l.height));
    for (int32_t r = 0; r < l.height; ++r) {
        const uint32_t* row = l.Row(r);
        uint8_t* out = m->map.data() + static_cast<size_t>(r) * l.width;
        for (int32_t x = 0; x < l.width; ++x) out[x] = static_cast<uint8_t>(row[x] >> 16);
    }
    m->mapWidth = l.width;
    m->mapHeight = l.height;
    VeskTexture::Unlock(map, false);
    // A mapping picture of another size maps only where the two overlap.
    m->rect = Limit(EffectRect(*this, x, y, w, h), m->mapWidth, m->mapHeight);
    // A step of nothing would never end: the whole level at once instead.
    if (!(levelStep > 0.0f)) levelStep = 255.0f;
    if (alphaStep == 0) alphaStep = 1;
    m->levelStep = levelStep;
    m->alphaStep = alphaStep;
    m->level = 0.0f;
    m->target = 255;
    m->frames = FrameCount(0.0, 255.0, levelStep) + 255 / alphaStep;
    mapping = std::move(m);
    if (!ExeMapping()) {
        mapping.reset();
        return false;
    }
    return true;
}

bool QVTexture::SetAlphaMask(VTEXTURE mask) {
    if (!MakeWhole() || !Backup(false)) {
        ReportInternalError("QVTexture::SetAlphaMask(2) バックアップに失敗\n");
        return false;
    }
    Locked t, m;
    if (!Lock(image, t)) {
        ReportInternalError("QVTexture::SetAlphaMask(4) テクスチャのロックに失敗\n");
        return false;
    }
    if (!Lock(mask, m)) {
        VeskTexture::Unlock(image, false);
        ReportInternalError("QVTexture::SetAlphaMask(6) アルファテクスチャのロックに失敗\n");
        return false;
    }
    int32_t w = std::min(t.width, m.width), h = std::min(t.height, m.height);
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = t.Row(y);
        const uint32_t* mrow = m.Row(y);
        for (int32_t x = 0; x < w; ++x)
            row[x] = (row[x] & 0x00FFFFFFu) | (mrow[x] & 0xFF0000u) << 8;
    }
    VeskTexture::Unlock(mask, true);
    VeskTexture::Unlock(image, true);
    return true;
}

// [SECTION] frames

// Pixels inside the ellipse become transparent black, the others show the backup. A radius of 0
// makes every ratio infinite or not a number, so nothing is cut.
bool QVTexture::ExeCircle() {
    if (!circle) return false;
    Locked l;
    if (!Lock(image, l)) {
        ReportInternalError(kMosaicLock);
        return false;
    }
    const QVCircleEffect& c = *circle;
    QVPixelRect r = Limit(Limit(c.rect, l.width, l.height), backupWidth, backupHeight);
    const float cx = static_cast<float>(c.centerX), cy = static_cast<float>(c.centerY);
    const size_t count = static_cast<size_t>(r.right - r.left);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint32_t* row = l.Row(y) + r.left;
        const uint32_t* src = backup.data() + static_cast<size_t>(y) * backupWidth + r.left;
        float dy = (cy - static_cast<float>(y)) / c.radiusY;
        float ty = dy * dy;
        // A row that the ellipse does not reach is the backup row.
        if (!(ty <= 1.0f)) {
            std::memcpy(row, src, count * 4);
            continue;
        }
        for (int32_t x = r.left; x < r.right; ++x) {
            float dx = (cx - static_cast<float>(x)) / c.radiusX;
            row[x - r.left] = dx * dx + ty <= 1.0f ? 0u : src[x - r.left];
        }
    }
    VeskTexture::Unlock(image, true);
    return true;
}

// Each row of the rectangle shifted sideways by amplitude x sin((phase + row) x 360 / length
// degrees); what is uncovered becomes transparent black.
bool QVTexture::ExeWave() {
    if (!wave) return false;
    const QVWaveEffect& v = *wave;
    Locked l;
    if (!Lock(image, l)) {
        ReportInternalError(kMosaicLock);
        return false;
    }
    QVPixelRect r = Limit(Limit(v.rect, l.width, l.height), backupWidth, backupHeight);
    const int32_t width = r.right - r.left;
    // A wave length of 0 is no wave: the rows as the backup shows them (an in-transition ends
    // there, so its last frame is the still picture).
    float step = v.length == 0.0f ? 0.0f : 360.0f / v.length;
    float angle = step * v.phase;
    for (int32_t y = r.top; y < r.bottom; ++y, angle += step) {
        double units = static_cast<double>(angle) * 182.04166666666666;
        int64_t u = std::fabs(units) < 9.0e18 ? static_cast<int64_t>(units) : 0;
        float s = VeskMath::Sin(static_cast<uint32_t>(u & 0xFFFF));
        int32_t shift = v.length == 0.0f ? 0 : Trunc(v.amplitude * s);
        uint32_t* row = l.Row(y) + r.left;
        const uint32_t* src = backup.data() + static_cast<size_t>(y) * backupWidth + r.left;
        int64_t n = shift < 0 ? -int64_t{shift} : shift;
        if (n >= width) {
            std::memset(row, 0, static_cast<size_t>(width) * 4);
        } else if (shift < 0) {
            std::memcpy(row, src + n, static_cast<size_t>(width - n) * 4);
            std::memset(row + (width - n), 0, static_cast<size_t>(n) * 4);
        } else {
            std::memset(row, 0, static_cast<size_t>(n) * 4);
            std::memcpy(row + n, src, static_cast<size_t>(width - n) * 4);
        }
    }
    VeskTexture::Unlock(image, true);
    return true;
}

// The colours move from the backup's towards their inverse by frame / total; alpha stays.
bool QVTexture::ExeColorReverse() {
    if (!colorReverse) return false;
    const QVColorReverseEffect& c = *colorReverse;
    Locked l;
    if (!Lock(image, l)) {
        ReportInternalError(kMosaicLock);
        return false;
    }
    float ratio = c.total == 0 || c.frame >= c.total
                      ? 1.0f
                      : static_cast<float>(c.frame) / static_cast<float>(c.total);
    uint32_t lut[3][256];
    for (int32_t k = 0; k < 256; ++k) {
        uint32_t b =
            static_cast<uint32_t>(k + Trunc(static_cast<float>(c.table[k]) * ratio)) & 0xFF;
        lut[0][k] = b;
        lut[1][k] = b << 8;
        lut[2][k] = b << 16;
    }
    QVPixelRect r = Limit(Limit(c.rect, l.width, l.height), backupWidth, backupHeight);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint32_t* row = l.Row(y);
        const uint32_t* src = backup.data() + static_cast<size_t>(y) * backupWidth;
        for (int32_t x = r.left; x < r.right; ++x) {
            uint32_t p = src[x];
            row[x] = (p & 0xFF000000u) | lut[2][(p >> 16) & 0xFF] | lut[1][(p >> 8) & 0xFF] |
                     lut[0][p & 0xFF];
        }
    }
    VeskTexture::Unlock(image, true);
    return true;
}

// Blocks from the rectangle's top-left corner, each filled with the backup pixel a quarter of a
// block in from its corner (kept inside the rectangle).
bool QVTexture::ExeMosaic() {
    if (!mosaic) return false;
    const QVMosaicEffect& m = *mosaic;
    int32_t bw = Trunc(m.width), bh = Trunc(m.height);
    if (bw <= 0 || bh <= 0) return true;
    Locked l;
    if (!Lock(image, l)) {
        ReportInternalError(kMosaicLock);
        return false;
    }
    QVPixelRect r = Limit(Limit(m.rect, l.width, l.height), backupWidth, backupHeight);
    for (int32_t top = r.top; top < r.bottom; top += bh) {
        int32_t sy = std::min(top + bh / 4, r.bottom - 1);
        int32_t bottom = static_cast<int32_t>(std::min<int64_t>(int64_t{top} + bh, r.bottom));
        const uint32_t* src = backup.data() + static_cast<size_t>(sy) * backupWidth;
        uint32_t* first = l.Row(top);
        for (int32_t left = r.left; left < r.right; left += bw) {
            int32_t sx = std::min(left + bw / 4, r.right - 1);
            int32_t right = static_cast<int32_t>(std::min<int64_t>(int64_t{left} + bw, r.right));
            std::fill(first + left, first + right, src[sx]);
            if (right >= r.right) break;
        }
        for (int32_t y = top + 1; y < bottom; ++y)
            std::memcpy(l.Row(y) + r.left, first + r.left,
                        static_cast<size_t>(r.right - r.left) * 4);
        if (bottom >= r.bottom) break;
    }
    VeskTexture::Unlock(image, true);
    return true;
}

// An n x n box average (n = trunc(strength)) from -A to B - 1 around each pixel, A = trunc(s/2),
// B = trunc(s/2 + 0.5), pixels outside the texture counting as 0. Horizontal box sums of the
// rows needed, then a running vertical sum down each column: about four additions a channel
// whatever the strength.
bool QVTexture::ExeBlur() {
    if (!blur) return false;
    QVBlurEffect& b = *blur;
    Locked l;
    if (!Lock(image, l)) {
        ReportInternalError("QVTexture::ExeBlur(2) テクスチャのロックに失敗\n");
        return false;
    }
    const int32_t W = backupWidth, H = backupHeight;
    QVPixelRect r = Limit(Limit(b.rect, l.width, l.height), W, H);
    // Callers keep the strength at 1 or more; anything less is taken as 1 (the picture as is).
    float s = b.strength >= 1.0f ? b.strength : 1.0f;
    int64_t n = s < 65536.0f ? static_cast<int64_t>(s) : 65536;
    int64_t A = static_cast<int64_t>(s / 2.0f), B = n - A;
    const int32_t rw = r.right - r.left;
    if (rw <= 0 || r.bottom <= r.top) {
        VeskTexture::Unlock(image, false);
        return true;
    }
    // Texture rows that some output row's box reaches.
    int64_t lo = std::max<int64_t>(0, r.top - A), hi = std::min<int64_t>(H, r.bottom + B - 1);
    const size_t rows = static_cast<size_t>(std::max<int64_t>(hi - lo, 0));
    b.rows.resize(rows * static_cast<size_t>(rw) * 4);
    std::vector<uint32_t> prefix(static_cast<size_t>(W + 1) * 4);
    for (size_t k = 0; k < rows; ++k) {
        const uint32_t* src = backup.data() + (lo + static_cast<int64_t>(k)) * W;
        uint32_t acc[4] = {0, 0, 0, 0};
        for (int32_t x = 0; x < W; ++x) {
            uint32_t p = src[x];
            uint32_t* out = &prefix[static_cast<size_t>(x + 1) * 4];
            out[0] = acc[0] += p >> 24;
            out[1] = acc[1] += (p >> 16) & 0xFF;
            out[2] = acc[2] += (p >> 8) & 0xFF;
            out[3] = acc[3] += p & 0xFF;
        }
        uint32_t* sums = &b.rows[k * static_cast<size_t>(rw) * 4];
        for (int32_t x = r.left; x < r.right; ++x) {
            int64_t from = std::clamp<int64_t>(x - A, 0, W);
            int64_t to = std::clamp<int64_t>(x - A + n, 0, W);
            const uint32_t* pa = &prefix[static_cast<size_t>(from) * 4];
            const uint32_t* pb = &prefix[static_cast<size_t>(to) * 4];
            uint32_t* o = sums + static_cast<size_t>(x - r.left) * 4;
            for (int c = 0; c < 4; ++c) o[c] = pb[c] - pa[c];
        }
    }
    // Sums of up to n x n bytes: 32 bits while they fit, else 64.
    if (n < 4096)
        BlurColumns<uint32_t>(b.rows, lo, hi, rw, l, r, A, n);
    else
        BlurColumns<uint64_t>(b.rows, lo, hi, rw, l, r, A, n);
    VeskTexture::Unlock(image, true);
    return true;
}

// Horizontal and vertical quake: one movement at a time towards the other side of the base,
// the amplitude changing by its step each pass; the last movement returns to the base.
void QVTexture::ExeQuake() {
    QVQuakeEffect& q = *quake;
    bool horizontal = q.kind == kQuakeHorizontal;
    float& pos = horizontal ? position.x : position.y;
    float& step = horizontal ? q.stepX : q.stepY;
    const float base = horizontal ? q.base.x : q.base.y;
    if (--q.framesLeft != 0) {
        pos += step;
        return;
    }
    if (q.passes == 0) {
        EndQuake();
        return;
    }
    float target;
    uint32_t frames;
    if (q.passes == kEndlessQuake) {
        target = pos < base ? base + q.amplitude : base - q.amplitude;
        frames = 2 * q.halfMin;
    } else if (--q.passes == 0) {
        target = base;
        frames = q.halfMin;
    } else {
        q.amplitude += q.change;
        target = pos < base ? base + q.amplitude : base - q.amplitude;
        frames = 2 * q.halfMin;
    }
    step = (target - pos) / static_cast<float>(frames);
    q.framesLeft = frames;
}

// Random quake: the targets go round the quadrants 0, 2, 3, 1 at the amplitude's distance.
void QVTexture::ExeRandomQuake() {
    QVQuakeEffect& q = *quake;
    if (--q.framesLeft != 0) {
        position.x += q.stepX;
        position.y += q.stepY;
        return;
    }
    if (q.passes == 0) {
        EndQuake();
        return;
    }
    bool toBase = false;
    if (q.passes != kEndlessQuake) {
        q.amplitude += q.change;
        toBase = --q.passes == 0;
    }
    float tx = q.base.x, ty = q.base.y;
    uint32_t frames = q.halfMin;
    if (!toBase) {
        static const uint8_t kNext[4] = {2, 0, 3, 1};
        q.quadrant = kNext[q.quadrant & 3];
        int32_t from = q.quadrant * 0x4000;
        uint32_t angle = static_cast<uint32_t>(VeskRand::GetInt(from, from + 0x3FFF));
        tx += q.amplitude * VeskMath::Cos(angle);
        ty += q.amplitude * VeskMath::Sin(angle);
        frames = 2 * q.halfMin;
    }
    q.stepX = (tx - position.x) / static_cast<float>(frames);
    q.stepY = (ty - position.y) / static_cast<float>(frames);
    q.framesLeft = frames;
}

// Every pixel whose mapping value (the mapping picture's red) has been reached by the level
// loses the alpha step, down to 0: the picture goes in the mapping picture's order, dark first.
bool QVTexture::ExeMapping() {
    if (!mapping) return false;
    const QVMappingEffect& m = *mapping;
    Locked l;
    if (!Lock(image, l)) {
        ReportInternalError("QVTexture::ExeMapping(2) テクスチャのロックに失敗\n");
        return false;
    }
    int32_t level = Trunc(m.level);
    QVPixelRect r = Limit(Limit(m.rect, l.width, l.height), m.mapWidth, m.mapHeight);
    const uint32_t step = std::min<uint32_t>(m.alphaStep, 255);
    for (int32_t y = r.top; y < r.bottom; ++y)
        QVTextureOps::MapAlphaRow(l.Row(y) + r.left,
                                  m.map.data() + static_cast<size_t>(y) * m.mapWidth + r.left,
                                  r.right - r.left, level, step);
    VeskTexture::Unlock(image, true);
    return true;
}

// [SECTION] ends and the per-frame step

namespace {

template <typename T>
bool EndPixelEffect(std::unique_ptr<T>& state, QVTexture& t) {
    if (!state) return false;
    state.reset();
    t.backup.clear();
    t.backup.shrink_to_fit();
    t.backupWidth = t.backupHeight = 0;
    return true;
}

}  // namespace

bool QVTexture::EndCircle() {
    return EndPixelEffect(circle, *this);
}
bool QVTexture::EndWave() {
    return EndPixelEffect(wave, *this);
}
bool QVTexture::EndColorReverse() {
    return EndPixelEffect(colorReverse, *this);
}
bool QVTexture::EndMosaic() {
    return EndPixelEffect(mosaic, *this);
}
bool QVTexture::EndBlur() {
    return EndPixelEffect(blur, *this);
}
bool QVTexture::EndQuake() {
    if (!quake) return false;
    position = quake->base;
    quake.reset();
    return true;
}
bool QVTexture::EndMapping() {
    if (!mapping) return false;
    mapping.reset();
    return true;
}

namespace {

// One frame of each effect that works from the backup. The last counted frame (or any frame
// with `finish`) sets the exact targets, runs once more and ends the effect; before it each
// value moves by its step and a frame runs.
void StepCircle(QVTexture& t, bool finish) {
    QVCircleEffect& c = *t.circle;
    if (finish || c.frames == 0) {
        c.radiusX = static_cast<float>(c.targetX);
        c.radiusY = static_cast<float>(c.targetY);
        t.ExeCircle();
        t.EndCircle();
    } else {
        --c.frames;
        c.radiusX += c.stepX;
        c.radiusY += c.stepY;
        t.ExeCircle();
    }
}

void StepWave(QVTexture& t, bool finish) {
    QVWaveEffect& v = *t.wave;
    float* value[3] = {&v.amplitude, &v.length, &v.phase};
    bool last = finish || v.frames == 0;
    if (!last) --v.frames;
    for (int k = 0; k < 3; ++k)
        *value[k] = last ? static_cast<float>(v.target[k]) : *value[k] + v.step[k];
    t.ExeWave();
    if (last) t.EndWave();
}

void StepColorReverse(QVTexture& t, bool finish) {
    QVColorReverseEffect& c = *t.colorReverse;
    if (finish) c.frame = c.total;
    t.ExeColorReverse();
    if (c.frame >= c.total)
        t.EndColorReverse();
    else
        ++c.frame;
}

void StepMosaic(QVTexture& t, bool finish) {
    QVMosaicEffect& m = *t.mosaic;
    bool last = finish || m.frames == 0;
    if (last) {
        m.width = static_cast<float>(m.targetW);
        m.height = static_cast<float>(m.targetH);
    } else {
        --m.frames;
        m.width += m.stepW;
        m.height += m.stepH;
    }
    t.ExeMosaic();
    if (last) t.EndMosaic();
}

void StepBlur(QVTexture& t, bool finish) {
    QVBlurEffect& b = *t.blur;
    bool last = finish || b.frames == 0;
    if (last) {
        b.strength = static_cast<float>(b.target);
    } else {
        --b.frames;
        b.strength += b.step;
    }
    t.ExeBlur();
    if (last) t.EndBlur();
}

}  // namespace

// The effects that work from the backup share it, so only one of them can run on a picture: a
// new one brings any other that still runs to its end at once, says so, and starts from the
// picture that end left. Left running, the first to end would free the backup under the other,
// which would then stand still.
void QVTexture::FinishOtherEffects(uint32_t starting) {
    const std::pair<uint32_t, bool> running[] = {
        {kTexCircle, circle != nullptr},
        {kTexWave, wave != nullptr},
        {kTexColorReverse, colorReverse != nullptr},
        {kTexMosaic, mosaic != nullptr},
        {kTexBlur, blur != nullptr},
    };
    for (const auto& [bit, on] : running) {
        if (!on || bit == starting) continue;
        ReportWarning(
            "実行中のエフェクトを最後まで進めてから、同じレイヤーで新しいエフェクトを開始します\n");
        switch (bit) {
            case kTexCircle:
                StepCircle(*this, true);
                break;
            case kTexWave:
                StepWave(*this, true);
                break;
            case kTexColorReverse:
                StepColorReverse(*this, true);
                break;
            case kTexMosaic:
                StepMosaic(*this, true);
                break;
            default:
                StepBlur(*this, true);
                break;
        }
    }
}

// Each running effect one frame on, in a fixed order; the bits say which ran.
uint32_t QVTexture::ExecuteEffects() {
    uint32_t bits = 0;
    if (circle) {
        bits |= kTexCircle;
        StepCircle(*this, false);
    }
    if (wave) {
        bits |= kTexWave;
        StepWave(*this, false);
    }
    if (colorReverse) {
        bits |= kTexColorReverse;
        StepColorReverse(*this, false);
    }
    if (mosaic) {
        bits |= kTexMosaic;
        StepMosaic(*this, false);
    }
    if (blur) {
        bits |= kTexBlur;
        StepBlur(*this, false);
    }
    if (quake) {
        bits |= kTexQuake;
        if (quake->kind == kQuakeHorizontal || quake->kind == kQuakeVertical)
            ExeQuake();
        else if (quake->kind == kQuakeRandom)
            ExeRandomQuake();
    }
    if (mapping) {
        bits |= kTexMapping;
        QVMappingEffect& m = *mapping;
        bool last = m.frames == 0;
        if (last) {
            m.level = 255.0f;
        } else {
            --m.frames;
            m.level += m.levelStep;
        }
        ExeMapping();
        if (last) EndMapping();
    }
    return bits;
}
