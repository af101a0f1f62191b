// Image files in memory to surfaces: the file kind is told by its first bytes (TGA, which has
// no signature, by a header that makes sense), the picture is decoded to ARGB, keyed, scaled
// with the filter asked for and converted into the surface's format.
#include "platform/d3dx/d3dx_load.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

// A refusal that no decoder explained is damage of its format (a picture its caller refused
// is not).
HRESULT Decode(const void* data, uint32_t size, ImageInfo* info, Picture* out) {
    const char* format = "";
    HRESULT hr = DecodeAny(static_cast<const uint8_t*>(data), size, info, out, &format);
    if (hr != D3D_OK && hr != D3DERR_INVALIDCALL) decode::RefuseDamage(format, nullptr);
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

// A weighted sum as a channel: rounded half away from zero, as std::lround does, and held to
// 0..255 (a sum below one half is 0 either way). A large picture's rows make many millions of
// them, too many for a call each.
uint32_t ChannelByte(float sum) {
    const double r = double(sum) + 0.5;
    return r < 1.0 ? 0 : r >= 255.0 ? 255 : uint32_t(r);
}

// The decoded rows into the destination rectangle of a surface as they come, top to bottom or
// bottom to top: keyed, then copied, or scaled with the filter's weights, so that no picture is
// held whole on the way. Each scaled row is its source rows, each filtered horizontally once,
// summed with their weights; the sums are the same, in the same order, whatever order the rows
// come in.
class SurfaceWriter final : public decode::RowSink {
  public:
    SurfaceWriter(d3d::Surface* dst, const d3d::Rect& dr, const d3d::Rect* srcRect, uint32_t kind,
                  uint32_t colorKey)
        : dst_(dst), dr_(dr), srcRect_(srcRect), kind_(kind), key_(colorKey) {}

    bool Begin(uint32_t width, uint32_t height, bool topDown) override {
        sr_ = d3d::Rect{0, 0, int32_t(width), int32_t(height)};
        if (srcRect_) sr_ = *srcRect_;
        if (!RectInside(sr_, width, height)) return false;
        sw_ = uint32_t(sr_.right - sr_.left);
        sh_ = uint32_t(sr_.bottom - sr_.top);
        dw_ = uint32_t(dr_.right - dr_.left);
        dh_ = uint32_t(dr_.bottom - dr_.top);
        topDown_ = topDown;
        scaled_ = sw_ != dw_ || sh_ != dh_;
        if (scaled_) work_.assign(dw_, 0);
        if (scaled_ && kind_ != FILTER_NONE && kind_ != FILTER_POINT) {
            tx_ = MakeTaps(sw_, dw_, kind_);
            ty_ = MakeTaps(sh_, dh_, kind_);
            // A destination row waits for the last of its source rows to come; those it needs
            // stay in a ring as deep as the most rows one destination row takes, since each
            // row's window of taps lies at or past the one before it (MakeTaps slides it with
            // the centre).
            slots_ = 1;
            for (uint32_t y = 0; y < dh_; ++y) slots_ = std::max(slots_, ty_.count[y]);
            ring_.assign(size_t(slots_) * dw_ * 4, 0.0f);
            acc_.assign(size_t(dw_) * 4, 0.0f);
        }
        next_ = topDown ? 0 : int64_t(dh_) - 1;
        bpp_ = d3d::BytesPerPixel(dst_->GetFormat());
        staged_.assign(size_t(dh_) * dw_ * bpp_, 0);
        return true;
    }

    void Take(uint32_t y, uint32_t* row) override {
        if (y < uint32_t(sr_.top) || y >= uint32_t(sr_.bottom)) return;
        uint32_t* s = row + sr_.left;
        const uint32_t j = y - uint32_t(sr_.top);
        // The key is matched on the source pixels, so scaling blends keyed pixels as
        // transparent.
        if (key_) {
            const uint32_t key = key_ & 0xFFFFFF;
            for (uint32_t x = 0; x < sw_; ++x)
                if ((s[x] & 0xFFFFFF) == key) s[x] = 0;
        }
        if (!scaled_) {
            WriteRow(j, s);
        } else if (kind_ == FILTER_NONE) {
            // No scaling: the overlap is copied and the rest stays transparent black.
            if (j < dh_) {
                std::fill(work_.begin(), work_.end(), 0u);
                std::copy_n(s, std::min(sw_, dw_), work_.begin());
                WriteRow(j, work_.data());
            }
        } else if (kind_ == FILTER_POINT) {
            for (; Pending() && uint64_t(next_) * sh_ / dh_ == j; Advance()) {
                for (uint32_t x = 0; x < dw_; ++x) work_[x] = s[uint64_t(x) * sw_ / dw_];
                WriteRow(uint32_t(next_), work_.data());
            }
        } else {
            Filtered(j, s);
        }
    }

    // After the last row: the destination rows that no source row reaches (past the picture
    // without scaling) are transparent black, and the rows go into the surface. Until then the
    // surface is untouched, so a picture found damaged part way leaves it as it was.
    void Finish() {
        if (scaled_ && kind_ == FILTER_NONE) {
            std::fill(work_.begin(), work_.end(), 0u);
            for (uint32_t j = std::min(sh_, dh_); j < dh_; ++j) WriteRow(j, work_.data());
        }
        uint8_t* base = dst_->NativeForWrite();
        const size_t bytes = size_t(dw_) * bpp_;
        for (uint32_t j = 0; j < dh_; ++j)
            std::memcpy(base + size_t(dr_.top + j) * dst_->Pitch() + size_t(dr_.left) * bpp_,
                        &staged_[size_t(j) * bytes], bytes);
    }

  private:
    uint32_t Last(uint32_t y) const { return ty_.first[y] + ty_.count[y] - 1; }
    bool Pending() const { return next_ >= 0 && next_ < int64_t(dh_); }
    void Advance() { next_ += topDown_ ? 1 : -1; }
    float* Slot(uint32_t j) { return &ring_[size_t(j % slots_) * dw_ * 4]; }

    void WriteRow(uint32_t j, const uint32_t* argb) {
        d3d::RowFromArgb(dst_->GetFormat(), argb, &staged_[size_t(j) * dw_ * bpp_], dw_);
    }

    // Source row j filtered horizontally into its slot, then every destination row whose source
    // rows have all come.
    void Filtered(uint32_t j, const uint32_t* s) {
        if (!Pending()) return;
        const uint32_t y = uint32_t(next_);
        if (topDown_ ? j < ty_.first[y] : j > Last(y)) return;  // no row left needs it
        float* o = Slot(j);
        for (uint32_t x = 0; x < dw_; ++x, o += 4) {
            float h[4] = {0, 0, 0, 0};
            const float* wx = &tx_.weights[tx_.start[x]];
            for (uint32_t k = 0; k < tx_.count[x]; ++k) {
                uint32_t c = s[tx_.first[x] + k];
                for (int ch = 0; ch < 4; ++ch) h[ch] += wx[k] * float(c >> (8 * ch) & 255);
            }
            for (int ch = 0; ch < 4; ++ch) o[ch] = h[ch];
        }
        for (;
             Pending() && (topDown_ ? Last(uint32_t(next_)) <= j : ty_.first[uint32_t(next_)] >= j);
             Advance()) {
            const uint32_t row = uint32_t(next_);
            std::fill(acc_.begin(), acc_.end(), 0.0f);
            const float* wy = &ty_.weights[ty_.start[row]];
            for (uint32_t k = 0; k < ty_.count[row]; ++k) {
                const float* line = Slot(ty_.first[row] + k);
                for (size_t i = 0; i < acc_.size(); ++i) acc_[i] += wy[k] * line[i];
            }
            for (uint32_t x = 0; x < dw_; ++x) {
                uint32_t c = 0;
                for (int ch = 0; ch < 4; ++ch)
                    c |= ChannelByte(acc_[size_t(x) * 4 + ch]) << (8 * ch);
                work_[x] = c;
            }
            WriteRow(row, work_.data());
        }
    }

    d3d::Surface* dst_;
    d3d::Rect dr_, sr_{};
    const d3d::Rect* srcRect_;
    uint32_t kind_, key_;
    uint32_t sw_ = 0, sh_ = 0, dw_ = 0, dh_ = 0;
    bool topDown_ = true, scaled_ = false;
    uint32_t bpp_ = 0;
    std::vector<uint8_t> staged_;  // the destination rectangle's rows in the surface's format
    std::vector<uint32_t> work_;   // one destination row in ARGB
    Taps tx_, ty_;
    uint32_t slots_ = 1;
    std::vector<float> ring_;  // horizontally filtered source rows, slots_ of them
    std::vector<float> acc_;
    int64_t next_ = 0;  // the next destination row to write, when scaling
};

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

    // Decoders that read row by row hand each row to the writer; the others decode the picture
    // whole, and its rows follow.
    SurfaceWriter writer(dst, dr, srcRect, kind, colorKey);
    ImageInfo info;
    Picture pic;
    pic.sink = &writer;
    HRESULT hr = Decode(data, size, &info, &pic);
    if (hr != D3D_OK) return hr;
    if (!pic.argb.empty()) {
        if (!writer.Begin(pic.width, pic.height, true)) return D3DERR_INVALIDCALL;
        for (uint32_t y = 0; y < pic.height; ++y) writer.Take(y, pic.Row(y));
    }
    writer.Finish();
    if (srcInfo) *srcInfo = info;
    return D3D_OK;
}

}  // namespace d3dx
