// Image files in memory to surfaces: the file kind is told by its first bytes (TGA, which has
// no signature, by a header that makes sense), the picture is decoded to ARGB, keyed, scaled
// with the filter asked for and converted into the surface's format.
#include "platform/d3dx/d3dx_load.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/d3d/d3d_format.h"
#include "platform/d3dx/d3dx_decode.h"
#include "platform/file/failure_cause.h"

namespace d3dx {

namespace {

using d3d::D3D_OK;
using d3d::D3DERR_INVALIDCALL;
using d3d::D3DXERR_INVALIDDATA;
using d3d::HRESULT;
using decode::Picture;

HRESULT DecodeAny(const uint8_t* d, uint32_t size, ImageInfo* info, Picture* out,
                  const char** format) {
    if (size >= 2 && d[0] == 'B' && d[1] == 'M') {
        *format = "BMP";
        return decode::DecodeBmp(d, size, info, out);
    }
    if (size >= 8 && d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G') {
        *format = "PNG";
        return decode::DecodePng(d, size, info, out);
    }
    if (size >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) {
        *format = "JPEG";
        return decode::DecodeJpeg(d, size, info, out);
    }
    if (size >= 4 && d[0] == 'D' && d[1] == 'D' && d[2] == 'S' && d[3] == ' ') {
        *format = "DDS";
        return decode::DecodeDds(d, size, info, out);
    }
    if (decode::LooksLikeTga(d, size)) {
        *format = "TGA";
        return decode::DecodeTga(d, size, info, out);
    }
    PlatformFile::SetFailureCause("画像の形式 (BMP、PNG、JPEG、TGA、DDS) のどれでもありません");
    return D3DXERR_INVALIDDATA;
}

// A refusal that no decoder explained is damage of its format.
HRESULT Decode(const void* data, uint32_t size, ImageInfo* info, Picture* out) {
    const char* format = "";
    HRESULT hr = DecodeAny(static_cast<const uint8_t*>(data), size, info, out, &format);
    if (hr != D3D_OK) decode::RefuseDamage(format, nullptr);
    return hr;
}

// The filter word: one of the five filters (or DEFAULT) with known flags only.
bool FilterKind(uint32_t filter, uint32_t* kind) {
    if (filter == DEFAULT) {
        *kind = FILTER_TRIANGLE;
        return true;
    }
    constexpr uint32_t kFlags =
        FILTER_MIRROR | FILTER_DITHER | FILTER_DITHER_DIFFUSION | FILTER_SRGB;
    *kind = filter & 0xF;
    return (filter & ~(kFlags | 0xFu)) == 0 && *kind >= FILTER_NONE && *kind <= FILTER_BOX;
}

bool RectInside(const d3d::Rect& r, uint32_t w, uint32_t h) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           int64_t(r.right) <= int64_t(w) && int64_t(r.bottom) <= int64_t(h);
}

// Source taps of one destination pixel along one axis, weights summing to 1.
struct Taps {
    std::vector<uint32_t> first, count;
    std::vector<float> weights;   // count[i] weights for destination i, back to back
    std::vector<uint32_t> start;  // where destination i's weights begin
};

// Tent (triangle, linear) or box weights for scaling n source pixels to m. The kernel is
// centred on the destination pixel's centre mapped into the source; its half-width is the
// scale for triangle and box when shrinking, and one source pixel otherwise.
Taps MakeTaps(uint32_t n, uint32_t m, uint32_t kind) {
    Taps t;
    t.first.resize(m);
    t.count.resize(m);
    t.start.resize(m);
    double scale = double(n) / m;
    double support = kind == FILTER_LINEAR ? 1.0 : std::max(1.0, scale);
    bool box = kind == FILTER_BOX;
    double radius = box ? support / 2 : support;
    for (uint32_t i = 0; i < m; ++i) {
        double centre = (i + 0.5) * scale - 0.5;
        int64_t lo = int64_t(std::floor(centre - radius)), hi = int64_t(std::ceil(centre + radius));
        std::vector<double> w;
        int64_t from = -1;
        double sum = 0;
        for (int64_t s = lo; s <= hi; ++s) {
            double dist = std::fabs(s - centre);
            double v = box ? (dist < radius || (dist == radius && s < centre) ? 1.0 : 0.0)
                           : std::max(0.0, 1.0 - dist / support);
            if (v <= 0) continue;
            // Outside the picture the edge pixel repeats.
            int64_t c = std::clamp<int64_t>(s, 0, int64_t(n) - 1);
            if (from < 0) from = c;
            size_t at = size_t(c - from);
            if (w.size() <= at) w.resize(at + 1, 0.0);
            w[at] += v;
            sum += v;
        }
        if (from < 0) {  // cannot happen with the kernels above; keep the nearest pixel
            from = std::clamp<int64_t>(int64_t(centre + 0.5), 0, int64_t(n) - 1);
            w.assign(1, 1.0);
            sum = 1;
        }
        t.first[i] = uint32_t(from);
        t.count[i] = uint32_t(w.size());
        t.start[i] = uint32_t(t.weights.size());
        for (double v : w) t.weights.push_back(float(v / sum));
    }
    return t;
}

// Scales the sw x sh source (rows sstride apart) into dw x dh with the filter's weights.
void Resample(const uint32_t* src, size_t sstride, uint32_t sw, uint32_t sh, uint32_t* dst,
              uint32_t dw, uint32_t dh, uint32_t kind) {
    if (kind == FILTER_POINT) {
        for (uint32_t y = 0; y < dh; ++y) {
            const uint32_t* s = src + size_t(uint64_t(y) * sh / dh) * sstride;
            for (uint32_t x = 0; x < dw; ++x) dst[size_t(y) * dw + x] = s[uint64_t(x) * sw / dw];
        }
        return;
    }
    Taps tx = MakeTaps(sw, dw, kind), ty = MakeTaps(sh, dh, kind);
    // Each destination row sums its source rows, each filtered horizontally on the way, so
    // the memory needed is two rows whatever the sizes.
    std::vector<float> acc(size_t(dw) * 4), line(size_t(dw) * 4);
    for (uint32_t y = 0; y < dh; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        const float* wy = &ty.weights[ty.start[y]];
        for (uint32_t k = 0; k < ty.count[y]; ++k) {
            const uint32_t* s = src + size_t(ty.first[y] + k) * sstride;
            float* o = line.data();
            for (uint32_t x = 0; x < dw; ++x, o += 4) {
                float h[4] = {0, 0, 0, 0};
                const float* wx = &tx.weights[tx.start[x]];
                for (uint32_t j = 0; j < tx.count[x]; ++j) {
                    uint32_t c = s[tx.first[x] + j];
                    for (int ch = 0; ch < 4; ++ch) h[ch] += wx[j] * float(c >> (8 * ch) & 255);
                }
                for (int ch = 0; ch < 4; ++ch) o[ch] = h[ch];
            }
            for (size_t i = 0; i < acc.size(); ++i) acc[i] += wy[k] * line[i];
        }
        for (uint32_t x = 0; x < dw; ++x) {
            uint32_t c = 0;
            for (int ch = 0; ch < 4; ++ch) {
                int v = int(std::lround(acc[size_t(x) * 4 + ch]));
                c |= uint32_t(std::clamp(v, 0, 255)) << (8 * ch);
            }
            dst[size_t(y) * dw + x] = c;
        }
    }
}

}  // namespace

namespace decode {

bool SizeAcceptable(uint64_t width, uint64_t height) {
    if (width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
        width * height <= kMaxPixels)
        return true;
    char text[200];
    std::snprintf(
        text, sizeof text,
        "画像の大きさ %llu x %llu が上限 (一辺 %u 画素、合わせて %llu 画素) を超えています",
        static_cast<unsigned long long>(width), static_cast<unsigned long long>(height), kMaxSide,
        static_cast<unsigned long long>(kMaxPixels));
    if (width == 0 || height == 0)
        std::snprintf(text, sizeof text, "画像の大きさ %llu x %llu は使えません",
                      static_cast<unsigned long long>(width),
                      static_cast<unsigned long long>(height));
    PlatformFile::SetFailureCause(text);
    return false;
}

void RefuseTooLittleData() {
    PlatformFile::SetFailureCause("画像のデータが画像の大きさに対して少なすぎます");
}

void RefuseDamage(const char* format, const char* reason) {
    std::string text = std::string(format) + " の画像のデータが壊れています";
    if (reason && *reason) text += std::string(" (") + reason + ")";
    PlatformFile::SetFailureCause(text);
}

}  // namespace decode

bool ImageSizeAcceptable(uint64_t width, uint64_t height) {
    return decode::SizeAcceptable(width, height);
}

HRESULT GetImageInfoFromFileInMemory(const void* data, uint32_t size, ImageInfo* info) {
    if (!data || !size || !info) return D3DERR_INVALIDCALL;
    ImageInfo found;
    HRESULT hr = Decode(data, size, &found, nullptr);
    if (hr == D3D_OK) *info = found;
    return hr;
}

HRESULT LoadSurfaceFromFileInMemory(d3d::Surface* dst, const void*, const d3d::Rect* dstRect,
                                    const void* data, uint32_t size, const d3d::Rect* srcRect,
                                    uint32_t filter, uint32_t colorKey, ImageInfo* srcInfo) {
    uint32_t kind = 0;
    if (!dst || !data || !size || !FilterKind(filter, &kind)) return D3DERR_INVALIDCALL;
    d3d::Format format = dst->GetFormat();
    if (!d3d::IsStorableFormat(format) || dst->IsLocked()) return D3DERR_INVALIDCALL;
    d3d::Rect dr{0, 0, int32_t(dst->Width()), int32_t(dst->Height())};
    if (dstRect) dr = *dstRect;
    if (!RectInside(dr, dst->Width(), dst->Height())) return D3DERR_INVALIDCALL;

    ImageInfo info;
    Picture pic;
    HRESULT hr = Decode(data, size, &info, &pic);
    if (hr != D3D_OK) return hr;
    d3d::Rect sr{0, 0, int32_t(pic.width), int32_t(pic.height)};
    if (srcRect) sr = *srcRect;
    if (!RectInside(sr, pic.width, pic.height)) return D3DERR_INVALIDCALL;
    if (srcInfo) *srcInfo = info;

    uint32_t sw = uint32_t(sr.right - sr.left), sh = uint32_t(sr.bottom - sr.top);
    uint32_t dw = uint32_t(dr.right - dr.left), dh = uint32_t(dr.bottom - dr.top);
    const uint32_t* src = pic.Row(uint32_t(sr.top)) + sr.left;
    size_t sstride = pic.width;

    // The key is matched on the source pixels, so scaling blends keyed pixels as transparent.
    if (colorKey) {
        uint32_t key = colorKey & 0xFFFFFF;
        for (uint32_t y = 0; y < sh; ++y) {
            uint32_t* row = pic.Row(uint32_t(sr.top) + y) + sr.left;
            for (uint32_t x = 0; x < sw; ++x)
                if ((row[x] & 0xFFFFFF) == key) row[x] = 0;
        }
    }

    // Rows of the destination rectangle in ARGB, dw apart.
    std::vector<uint32_t> scaled;
    const uint32_t* rows = src;
    size_t rowStride = sstride;
    if (sw != dw || sh != dh) {
        scaled.assign(size_t(dw) * dh, 0);
        if (kind == FILTER_NONE) {
            // No scaling: the overlap is copied and the rest stays transparent black.
            for (uint32_t y = 0; y < std::min(sh, dh); ++y)
                std::copy_n(src + y * sstride, std::min(sw, dw), &scaled[size_t(y) * dw]);
        } else {
            Resample(src, sstride, sw, sh, scaled.data(), dw, dh, kind);
        }
        rows = scaled.data();
        rowStride = dw;
    }

    uint8_t* base = dst->NativeForWrite();
    uint32_t bpp = d3d::BytesPerPixel(format);
    for (uint32_t y = 0; y < dh; ++y)
        d3d::RowFromArgb(format, rows + y * rowStride,
                         base + size_t(dr.top + y) * dst->Pitch() + size_t(dr.left) * bpp, dw);
    return D3D_OK;
}

}  // namespace d3dx
