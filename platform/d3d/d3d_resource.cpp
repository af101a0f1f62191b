// Surfaces, textures, vertex and index buffers of the software device.
#include "platform/d3d/d3d_resource.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/d3d/d3d_format.h"
#include "platform/d3d/d3d_raster_kernels.h"

namespace d3d {

// ---- Surface ------------------------------------------------------------------------------

namespace {

// Keeps the pixels and bytes behind the device's resources. A Surface stores its pixels in its own
// format and, where that is not 32-bit ARGB, also as an ARGB copy; stale flags say which side is
// behind, and the read and write accessors convert before they hand out a pointer. Writes pass
// through Written, which drops cached answers about opacity and visible spans and grows the box of
// changes since the last clean fill. Textures own a chain of Surfaces and forward locks to them.
// Default-pool resources are counted in a shared tracker from constructor to destructor.
uint64_t NextSurfaceId() {
    // Atomic, so surfaces made on several threads get different ids. A counter, unlike an address,
    // is not reused after a surface dies, so HoldsTheSameAs cannot take a new surface for an old
    // twin.
    static std::atomic<uint64_t> next{1};
    return next++;
}

}  // namespace

// The pitch rounds each row up to a multiple of 4 bytes: 5 pixels of 2 bytes take 10, stored as
// 12. It is worked out from bpp_, so bpp_ must stay declared before pitch_ in the class.
Surface::Surface(uint32_t width, uint32_t height, Format format, Pool pool, uint32_t usage,
                 std::shared_ptr<ResourceTracker> tracker, BaseTexture* container)
    : width_(width),
      height_(height),
      bpp_(BytesPerPixel(format)),
      pitch_((width * bpp_ + 3) & ~3u),
      format_(format),
      pool_(pool),
      usage_(usage),
      tracker_(std::move(tracker)),
      container_(container),
      id_(NextSurfaceId()) {
    if (usage & USAGE_DEPTHSTENCIL) {
        // Depth surfaces hold no pixels and cannot be locked.
        depth_.assign(size_t(width) * height, 1.0f);
        lockable_ = false;
        // Counted here too, since this branch returns early and the destructor subtracts for every
        // default-pool surface with a tracker.
        if (tracker_ && pool_ == POOL_DEFAULT) tracker_->defaultPoolAlive++;
        return;
    }
    native_.assign(size_t(pitch_) * height, 0);
    if (!IsArgb32(format)) argb_.assign(size_t(width) * height, 0);
    if (format == FMT_X8R8G8B8) {
        // A surface without alpha reads as opaque black from the start.
        uint32_t* p = reinterpret_cast<uint32_t*>(native_.data());
        std::fill(p, p + size_t(width) * height, 0xFF000000u);
        alphaFull_ = true;
    } else if (!argb_.empty()) {
        // Zero bytes in the stored format need not decode to ARGB 0, so the copy is decoded rather
        // than left zeroed.
        StoredToArgb();
    }
    // Only a surface without a separate ARGB copy tracks its clean colour; FillLater paints the
    // others at once.
    cleanKnown_ = argb_.empty();
    clean_ = format == FMT_X8R8G8B8 ? 0xFF000000u : 0;
    if (tracker_ && pool_ == POOL_DEFAULT) tracker_->defaultPoolAlive++;
}

Surface::~Surface() {
    if (tracker_ && pool_ == POOL_DEFAULT) tracker_->defaultPoolAlive--;
}

// Needs a non-empty argb_. Stored rows step by pitch_ bytes, ARGB rows by width_ pixels without
// padding.
void Surface::StoredToArgb() {
    for (uint32_t y = 0; y < height_; ++y)
        RowToArgb(format_, &native_[size_t(y) * pitch_], &argb_[size_t(y) * width_], width_);
}

void Surface::ArgbToStored() {
    for (uint32_t y = 0; y < height_; ++y)
        RowFromArgb(format_, &argb_[size_t(y) * width_], &native_[size_t(y) * pitch_], width_);
}

HRESULT Surface::GetDesc(SurfaceDesc* desc) const {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = SurfaceDesc{};
    desc->Format = format_;
    desc->Type = RTYPE_SURFACE;
    desc->Usage = usage_;
    desc->Pool = pool_;
    desc->Width = width_;
    desc->Height = height_;
    return D3D_OK;
}

// One lock at a time. A rectangle that is empty or reaches outside the surface is refused before
// any state changes.
HRESULT Surface::LockRect(LockedRect* locked, const Rect* rect, uint32_t /*flags*/) {
    if (!locked || locked_ || !lockable_) return D3DERR_INVALIDCALL;
    Rect r{0, 0, int32_t(width_), int32_t(height_)};
    if (rect) {
        r = *rect;
        if (r.left < 0 || r.top < 0 || r.right > int32_t(width_) || r.bottom > int32_t(height_) ||
            r.left >= r.right || r.top >= r.bottom)
            return D3DERR_INVALIDCALL;
    }
    lockedTop_ = uint32_t(r.top);
    lockedBottom_ = uint32_t(r.bottom);
    Written(lockedTop_, lockedBottom_);
    // Settles a pending fill and brings the stored bytes up to date first, so pixels the caller
    // leaves alone keep their latest values.
    uint8_t* base = NativeToWrite();
    locked->Pitch = int32_t(Pitch());
    locked->pBits = base + size_t(r.top) * Pitch() + size_t(r.left) * bpp_;
    locked_ = true;
    return D3D_OK;
}

HRESULT Surface::UnlockRect() {
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    // The caller wrote after LockRect had noted the change, so a span, an opacity answer or a
    // generation taken during the lock must be outdated again.
    Written(lockedTop_, lockedBottom_);
    return D3D_OK;
}

// Right and bottom are exclusive and are clamped to the surface. An empty box still raises the
// generation and drops the opacity answers, but leaves dirty_ as it is.
void Surface::Written(uint32_t top, uint32_t bottom, uint32_t left, uint32_t right) {
    generation_++;
    opaque_ = -1;
    alphaFull_ = false;
    bottom = std::min(bottom, height_);
    right = std::min(right, width_);
    if (top < bottom && left < right) {
        const Rect box{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
        if (dirty_.left >= dirty_.right || dirty_.top >= dirty_.bottom) {
            dirty_ = box;
        } else {
            // One box covers all the writes, so it may hold untouched pixels: (0,0)-(4,4) joined
            // with (10,10)-(12,12) gives (0,0)-(12,12).
            dirty_.left = std::min(dirty_.left, box.left);
            dirty_.top = std::min(dirty_.top, box.top);
            dirty_.right = std::max(dirty_.right, box.right);
            dirty_.bottom = std::max(dirty_.bottom, box.bottom);
        }
    }
    if (top == 0 && bottom >= height_) {
        spans_.clear();
        return;
    }
    // A begin of -1 marks the row for VisibleSpan to measure again; the other rows keep their
    // spans.
    for (uint32_t y = top; y < bottom && y < spans_.size(); ++y) spans_[y].begin = -1;
}

// Half-open range from the first to the last texel of row y with non-zero alpha, {0, 0} if there
// is none; y must be below height_. The result is cached until Written touches the row.
Surface::RowSpan Surface::VisibleSpan(uint32_t y) {
    if (spans_.empty()) spans_.assign(height_, RowSpan{-1, 0});
    RowSpan& span = spans_[y];
    if (span.begin < 0) {
        // Outside the box of writes since a clear fill every texel is clear.
        int32_t left = 0, right = int32_t(width_);
        if (cleanKnown_ && (clean_ >> 24) == 0) {
            if (int32_t(y) < dirty_.top || int32_t(y) >= dirty_.bottom ||
                dirty_.left >= dirty_.right) {
                span = RowSpan{0, 0};
                return span;
            }
            left = dirty_.left;
            right = dirty_.right;
        }
        // `span` refers into spans_ across this call, which is sound only as long as ArgbForRead
        // does not reach Written.
        const uint32_t* row = ArgbForRead() + size_t(y) * width_ + left;
        // With a box from 2 to 7 and texels 3 to 5 visible, w is 5 and lead 1; the suffix of the
        // remaining four is 1, so the span is {3, 6}.
        const int32_t w = right - left, lead = ClearPrefix(row, w);
        span = lead == w ? RowSpan{0, 0}
                         : RowSpan{left + lead, right - ClearSuffix(row + lead, w - lead)};
    }
    return span;
}

// Records a fill of the whole surface and leaves the painting to Settle, so fills that follow one
// another without an access between them cost one pass at most.
void Surface::FillLater(uint32_t c) {
    // While locked, the caller holds a pointer to the bytes, and a fill put off until later would
    // wipe out what it writes there.
    if (!argb_.empty() || locked_) {
        uint32_t* p = ArgbForWrite();
        std::fill(p, p + size_t(width_) * height_, c);
        return;
    }
    Rect box{0, 0, int32_t(width_), int32_t(height_)};
    // Pixels outside dirty_ still hold c, so only the box needs painting: after a 10 x 10 write on
    // a 640 x 480 surface, 100 pixels.
    if (cleanKnown_ && clean_ == c) {
        box = dirty_;
        if (box.left >= box.right || box.top >= box.bottom) {
            // Nothing was written since the last fill with c: every pixel holds it still.
            alphaFull_ = (c >> 24) == 255;
            return;
        }
    }
    // Must come before the assignments below, because Written resets alphaFull_ and grows dirty_.
    // It also raises the generation now, although the pixels change only in Settle.
    Written(uint32_t(box.top), uint32_t(box.bottom), uint32_t(box.left), uint32_t(box.right));
    // Replacing an earlier pending fill loses nothing: the new box is either the whole surface or
    // a dirty_ grown by later writes, and ArgbForWrite and NativeToWrite settle before handing out
    // pixels.
    fillPending_ = true;
    fill_ = c;
    fillRect_ = box;
    alphaFull_ = (c >> 24) == 255;
    cleanKnown_ = true;
    clean_ = c;
    dirty_ = Rect{};
}

// Every accessor that returns a pixel pointer must run this first. Indexing by width_ works
// because only surfaces whose stored pixels are 4 bytes wide get here, and their rows have no
// padding.
void Surface::Settle() {
    if (!fillPending_) return;
    fillPending_ = false;
    uint32_t* p = reinterpret_cast<uint32_t*>(native_.data());
    for (int32_t y = fillRect_.top; y < fillRect_.bottom; ++y)
        std::fill(p + size_t(y) * width_ + fillRect_.left, p + size_t(y) * width_ + fillRect_.right,
                  fill_);
}

bool Surface::Opaque() {
    if (opaque_ < 0) {
        const uint32_t* p = ArgbForRead();
        const size_t n = size_t(width_) * height_;
        uint32_t all = 0xFF000000u;
        // ANDing all pixels keeps the top byte at 255 only if every alpha is 255; the colour bits
        // start at 0 and stay 0.
        for (size_t i = 0; i < n; ++i) all &= p[i];
        opaque_ = all == 0xFF000000u ? 1 : 0;
    }
    return opaque_ == 1;
}

// Call it once the copy is finished: a later write to either surface raises its generation and
// ends the match. Each surface remembers one twin, so noting a copy with a third replaces the
// earlier one.
void Surface::NoteCopyWith(Surface& other) {
    twinId_ = other.id_;
    twinGeneration_ = other.generation_;
    generationAtCopy_ = generation_;
    other.twinId_ = id_;
    other.twinGeneration_ = generation_;
    other.generationAtCopy_ = other.generation_;
}

bool Surface::HoldsTheSameAs(const Surface& other) const {
    return twinId_ == other.id_ && twinGeneration_ == other.generation_ &&
           generationAtCopy_ == generation_;
}

// The caller receives a reference it must release. A surface without a container yields null and
// E_INVALIDARG.
HRESULT Surface::GetContainer(BaseTexture** container) {
    if (!container) return D3DERR_INVALIDCALL;
    *container = container_;
    if (!container_) return E_INVALIDARG;
    container_->AddRef();
    return D3D_OK;
}

// Encodes, then decodes again, so that argb_ shows the values the stored format could hold rather
// than the finer ones that were drawn.
void Surface::SyncFromArgb() {
    ArgbToStored();
    StoredToArgb();
    nativeStale_ = false;
}

const uint32_t* Surface::ArgbForRead() {
    Settle();
    if (argb_.empty()) return reinterpret_cast<const uint32_t*>(native_.data());
    // At most one stale flag is set at a time, since each write path brings its own side up to
    // date before marking the other stale.
    if (argbStale_) {
        StoredToArgb();
        argbStale_ = false;
    } else if (nativeStale_) {
        SyncFromArgb();
    }
    return argb_.data();
}

uint32_t* Surface::ArgbForWrite() {
    return ArgbForWrite(Rect{0, 0, int32_t(width_), int32_t(height_)});
}

// The region only limits what is noted as changed; the pointer is to the surface's first pixel.
// Writing outside the region would leave cached spans and dirty_ wrong.
uint32_t* Surface::ArgbForWrite(const Rect& region) {
    Settle();
    // Negative edges become 0 before the cast, since -3 would turn into 4294967293; Written clamps
    // the far edges.
    Written(uint32_t(std::max(region.top, 0)), uint32_t(std::max(region.bottom, 0)),
            uint32_t(std::max(region.left, 0)), uint32_t(std::max(region.right, 0)));
    if (argb_.empty()) return reinterpret_cast<uint32_t*>(native_.data());
    // Refreshes argb_ from the stored bytes, or rounds the previous drawing to the format, so a
    // blend starts from the stored values.
    ArgbForRead();
    nativeStale_ = true;
    return argb_.data();
}

uint8_t* Surface::NativeForRead() {
    Settle();
    if (nativeStale_) SyncFromArgb();
    return native_.data();
}

uint8_t* Surface::NativeForWrite() {
    Settle();
    Written(0, height_);
    return NativeToWrite();
}

// Does not call Written; the caller must, as LockRect does for its rows and NativeForWrite for the
// whole surface.
uint8_t* Surface::NativeToWrite() {
    NativeForRead();
    if (!argb_.empty()) argbStale_ = true;
    return native_.data();
}

// ---- Texture ------------------------------------------------------------------------------

Texture::Texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                 Pool pool, std::shared_ptr<ResourceTracker> tracker)
    : format_(format), pool_(pool), usage_(usage), tracker_(std::move(tracker)) {
    // Level 0 asks for the whole chain down to 1 x 1.
    uint32_t full = 1;
    // Counts levels until both sides are 1: 8 x 2, 4 x 1, 2 x 1, 1 x 1 make 4.
    for (uint32_t w = width, h = height; w > 1 || h > 1;
         w = std::max(1u, w / 2), h = std::max(1u, h / 2))
        full++;
    if (levels == 0 || levels > full) levels = full;
    uint32_t w = width, h = height;
    for (uint32_t i = 0; i < levels; ++i) {
        // The levels get no tracker, so a default-pool texture counts once and not again for each
        // level.
        levels_.push_back(new Surface(w, h, format, pool, usage, nullptr, this));
        levels_.back()->SetLockable(pool != POOL_DEFAULT || (usage & USAGE_DYNAMIC));
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    if (tracker_ && pool_ == POOL_DEFAULT) tracker_->defaultPoolAlive++;
}

Texture::~Texture() {
    for (Surface* s : levels_) {
        // A level someone still holds a reference to outlives the texture, so its link back must
        // be cut before the release.
        s->DetachContainer();
        s->Release();
    }
    if (tracker_ && pool_ == POOL_DEFAULT) tracker_->defaultPoolAlive--;
}

HRESULT Texture::GetLevelDesc(uint32_t level, SurfaceDesc* desc) const {
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    return levels_[level]->GetDesc(desc);
}

HRESULT Texture::GetSurfaceLevel(uint32_t level, Surface** surface) {
    if (!surface || level >= levels_.size()) return D3DERR_INVALIDCALL;
    *surface = levels_[level];
    levels_[level]->AddRef();
    return D3D_OK;
}

// Default-pool textures live in device memory: only dynamic ones can be locked, and render
// targets never (their pixels come back through GetRenderTargetData).
HRESULT Texture::LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) {
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    return levels_[level]->LockRect(locked, rect, flags);
}

HRESULT Texture::UnlockRect(uint32_t level) {
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    return levels_[level]->UnlockRect();
}

// The rectangle is ignored; the level surfaces note their own changes through Written.
HRESULT Texture::AddDirtyRect(const Rect*) {
    return D3D_OK;
}

// ---- VertexBuffer ---------------------------------------------------------------------------

VertexBuffer::VertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                           std::shared_ptr<ResourceTracker> tracker)
    : data_(length, 0), usage_(usage), fvf_(fvf), pool_(pool), tracker_(std::move(tracker)) {
    if (tracker_ && pool_ == POOL_DEFAULT) tracker_->defaultPoolAlive++;
}

VertexBuffer::~VertexBuffer() {
    if (tracker_ && pool_ == POOL_DEFAULT) tracker_->defaultPoolAlive--;
}

HRESULT VertexBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t) {
    if (!data || locked_) return D3DERR_INVALIDCALL;
    if (offset == 0 && size == 0) size = Length();
    // Compared by subtraction because a sum could wrap: with length 100, offset 40 and size
    // 4294967280 would add up to 24 and pass.
    if (offset > Length() || size > Length() - offset) return D3DERR_INVALIDCALL;
    *data = data_.data() + offset;
    locked_ = true;
    return D3D_OK;
}

HRESULT VertexBuffer::Unlock() {
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    return D3D_OK;
}

HRESULT VertexBuffer::GetDesc(VertexBufferDesc* desc) const {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = VertexBufferDesc{};
    desc->Usage = usage_;
    desc->Pool = pool_;
    desc->Size = Length();
    desc->FVF = fvf_;
    return D3D_OK;
}

// ---- IndexBuffer ----------------------------------------------------------------------------

IndexBuffer::IndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                         std::shared_ptr<ResourceTracker> tracker)
    : data_(length, 0), usage_(usage), format_(format), pool_(pool), tracker_(std::move(tracker)) {
    if (tracker_ && pool_ == POOL_DEFAULT) tracker_->defaultPoolAlive++;
}

IndexBuffer::~IndexBuffer() {
    if (tracker_ && pool_ == POOL_DEFAULT) tracker_->defaultPoolAlive--;
}

HRESULT IndexBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t) {
    if (!data || locked_) return D3DERR_INVALIDCALL;
    const uint32_t length = uint32_t(data_.size());
    // Only offset 0 with size 0 means the whole buffer; at another offset, size 0 locks no bytes.
    if (offset == 0 && size == 0) size = length;
    if (offset > length || size > length - offset) return D3DERR_INVALIDCALL;
    *data = data_.data() + offset;
    locked_ = true;
    return D3D_OK;
}

HRESULT IndexBuffer::Unlock() {
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    return D3D_OK;
}

HRESULT IndexBuffer::GetDesc(IndexBufferDesc* desc) const {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = IndexBufferDesc{};
    desc->Format = format_;
    desc->Usage = usage_;
    desc->Pool = pool_;
    desc->Size = uint32_t(data_.size());
    return D3D_OK;
}

// Returns false and leaves *index alone when the index would end past the buffer. In 10 bytes,
// 16-bit index 4 ends at byte 10 and is read, index 5 is refused. 16-bit values are widened to 32.
bool IndexBuffer::At(uint32_t i, uint32_t* index) const {
    if (format_ == FMT_INDEX32) {
        if (size_t(i) * 4 + 4 > data_.size()) return false;
        std::memcpy(index, &data_[size_t(i) * 4], 4);
        return true;
    }
    if (size_t(i) * 2 + 2 > data_.size()) return false;
    uint16_t v;
    std::memcpy(&v, &data_[size_t(i) * 2], 2);
    *index = v;
    return true;
}

}  // namespace d3d
