// Resources of the software device: surfaces (pixel memory with its lock), textures (a chain
// of surfaces), vertex and index buffers. Each default-pool resource counts itself in its device's
// tracker, so a Reset can refuse while any is still alive, as Direct3D does.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d/d3d_result.h"
#include "platform/d3d/d3d_types.h"
#include "platform/d3d/d3d_unknown.h"

namespace d3d {

// Shared by a device and its resources: how many default-pool resources are alive.
struct ResourceTracker {
    int defaultPoolAlive = 0;
};

class Surface : public Unknown {
  public:
    // Pixel memory of width x height in format; rows are width x bytes-per-pixel apart, rounded
    // up to whole 32-bit words as Direct3D's pitches are (so a 32-bit pixel format's pitch is
    // exactly width x 4).
    Surface(uint32_t width, uint32_t height, Format format, Pool pool, uint32_t usage,
            std::shared_ptr<ResourceTracker> tracker, BaseTexture* container);

    HRESULT GetDesc(SurfaceDesc* desc) const;
    // Locks the whole surface or a rectangle of it; one lock at a time.
    HRESULT LockRect(LockedRect* locked, const Rect* rect, uint32_t flags);
    HRESULT UnlockRect();
    // The texture this surface is a level of (with a reference), or E_INVALIDARG.
    HRESULT GetContainer(BaseTexture** container);

    // ---- inside the device ----
    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    Format GetFormat() const { return format_; }
    Pool GetPool() const { return pool_; }
    uint32_t Usage() const { return usage_; }
    bool IsLocked() const { return locked_; }
    // Render targets and default-pool texture levels live in device memory and cannot be
    // locked (the back buffer can when the device was created with a lockable back buffer).
    void SetLockable(bool lockable) { lockable_ = lockable; }
    uint32_t Pitch() const { return pitch_; }
    // 32-bit ARGB pixels for sampling (rows Width() apart), brought up to date from the
    // stored form first when that was written last.
    const uint32_t* ArgbForRead();
    // The same for rendering: the stored form is converted lazily when next read. With a
    // region, only pixels inside it will be written (a draw's bounding box).
    uint32_t* ArgbForWrite();
    uint32_t* ArgbForWrite(const Rect& region);
    // The stored form, brought up to date from the ARGB form when rendering wrote last.
    uint8_t* NativeForRead();
    uint8_t* NativeForWrite();
    void DetachContainer() { container_ = nullptr; }
    // A depth surface's values, one float a pixel, Width() a row (null for other surfaces).
    float* Depth() { return depth_.empty() ? nullptr : depth_.data(); }
    // A counter that changes whenever the pixels may have changed (for samplers' caches).
    uint64_t Generation() const { return generation_; }
    // Row y's texels from its first to past its last with any alpha ({0, 0} for a row without
    // one), worked out when first asked and kept until a write reaches the row, so that a draw
    // of a mostly see-through picture need not look through its clear texels every frame.
    struct RowSpan {
        int32_t begin, end;
    };
    RowSpan VisibleSpan(uint32_t y);
    // After a whole copy between this surface and `other` (either way): each remembers the
    // other as it then stood, so a copy back while neither has changed since can be left out
    // (a render target read back after its upload, an upload after a read-back).
    void NoteCopyWith(Surface& other);
    bool HoldsTheSameAs(const Surface& other) const;
    // Every pixel becomes the ARGB colour c, as a fill through ArgbForWrite would make it (a new
    // generation at once), but the stores wait until the pixels are next read or written, so
    // that a draw that overwrites all of them can drop the fill (DropFill) and no frame pays for
    // a clear its opaque background then covers. A surface filled with c before keeps the box
    // of what has been written since; a fill with c again stores only into that box (a glyph
    // or a text layer cleared for its next use), and nothing when nothing was written.
    void FillLater(uint32_t c);
    bool FillPending() const { return fillPending_; }
    void DropFill() {
        fillPending_ = false;
        cleanKnown_ = false;
    }
    // Whether every texel's alpha is 255, worked out when first asked and kept until a write.
    bool Opaque();
    // Known that every pixel's alpha is 255: set by a fill of such a colour and by the surface
    // without alpha starting out, lost with any write; a draw into a target without alpha, which
    // sets the alpha of each pixel it writes, keeps it (KeepAlphaFull after its ArgbForWrite).
    bool AlphaFull() const { return alphaFull_; }
    void KeepAlphaFull() { alphaFull_ = true; }

  protected:
    ~Surface() override;

  private:
    // Rows top .. bottom (columns left .. right) are being or have been written: a new
    // generation, their visible spans are forgotten, and the box of writes since the last fill
    // takes them in.
    void Written(uint32_t top, uint32_t bottom, uint32_t left = 0, uint32_t right = UINT32_MAX);
    // The stored form up to date, and the ARGB form to be converted again when next read.
    uint8_t* NativeToWrite();
    // The stored rows to and from the ARGB form (rows Width() apart).
    void StoredToArgb();
    void ArgbToStored();
    // After rendering wrote the ARGB form: the stored form takes it at the format's precision
    // and the ARGB form is read back from that, so every reader (a lock, Present, sampling, the
    // next draw's blending) sees the one picture the format can hold.
    void SyncFromArgb();
    // Carries out a pending FillLater.
    void Settle();

    uint32_t width_, height_, bpp_, pitch_;
    Format format_;
    Pool pool_;
    uint32_t usage_;
    std::shared_ptr<ResourceTracker> tracker_;  // null for surfaces that are texture levels
    BaseTexture* container_;
    std::vector<uint8_t> native_;
    std::vector<uint32_t> argb_;  // only for formats that are not 32-bit ARGB
    std::vector<float> depth_;    // only for depth surfaces
    bool nativeStale_ = false;
    bool argbStale_ = false;
    bool locked_ = false;
    bool lockable_ = true;
    bool fillPending_ = false;  // only for 32-bit ARGB formats, which keep no second form
    uint32_t fill_ = 0;
    Rect fillRect_;  // what a pending fill stores into
    // cleanKnown_: every pixel outside dirty_ (the box of writes since the last fill) holds
    // clean_. Only for 32-bit ARGB formats.
    bool cleanKnown_ = false;
    uint32_t clean_ = 0;
    Rect dirty_;
    int8_t opaque_ = -1;  // -1: not known since the last write
    bool alphaFull_ = false;
    uint32_t lockedTop_ = 0, lockedBottom_ = 0;
    uint64_t generation_ = 0;
    std::vector<RowSpan> spans_;  // empty: none known yet; a begin of -1: that row's not known
    // Unique in the process, so a surface made where a freed one lived is never taken for it.
    uint64_t id_;
    uint64_t twinId_ = 0, twinGeneration_ = 0, generationAtCopy_ = 0;
};

class BaseTexture : public Unknown {
  public:
    virtual ResourceType GetType() const = 0;
    virtual uint32_t GetLevelCount() const = 0;

  protected:
    ~BaseTexture() override = default;
};

class Texture : public BaseTexture {
  public:
    Texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
            Pool pool, std::shared_ptr<ResourceTracker> tracker);

    ResourceType GetType() const override { return RTYPE_TEXTURE; }
    uint32_t GetLevelCount() const override { return uint32_t(levels_.size()); }
    HRESULT GetLevelDesc(uint32_t level, SurfaceDesc* desc) const;
    // Level surface with a reference added.
    HRESULT GetSurfaceLevel(uint32_t level, Surface** surface);
    HRESULT LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags);
    HRESULT UnlockRect(uint32_t level);
    HRESULT AddDirtyRect(const Rect* rect);

    // ---- inside the device ----
    Surface* Level(uint32_t level) const { return levels_[level]; }
    Pool GetPool() const { return pool_; }
    uint32_t Usage() const { return usage_; }
    Format GetFormat() const { return format_; }

  protected:
    ~Texture() override;

  private:
    std::vector<Surface*> levels_;
    Format format_;
    Pool pool_;
    uint32_t usage_;
    std::shared_ptr<ResourceTracker> tracker_;
};

class VertexBuffer : public Unknown {
  public:
    VertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                 std::shared_ptr<ResourceTracker> tracker);
    // Locks size bytes from offset (0 and 0: the whole buffer).
    HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    HRESULT Unlock();
    HRESULT GetDesc(VertexBufferDesc* desc) const;

    // ---- inside the device ----
    const uint8_t* Data() const { return data_.data(); }
    uint32_t Length() const { return uint32_t(data_.size()); }

  protected:
    ~VertexBuffer() override;

  private:
    std::vector<uint8_t> data_;
    uint32_t usage_, fvf_;
    Pool pool_;
    std::shared_ptr<ResourceTracker> tracker_;
    bool locked_ = false;
};

// 16- or 32-bit vertex indices.
class IndexBuffer : public Unknown {
  public:
    IndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                std::shared_ptr<ResourceTracker> tracker);
    // Locks size bytes from offset (0 and 0: the whole buffer).
    HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    HRESULT Unlock();
    HRESULT GetDesc(IndexBufferDesc* desc) const;

    // ---- inside the device ----
    // Index i, or false when the buffer holds no index i.
    bool At(uint32_t i, uint32_t* index) const;

  protected:
    ~IndexBuffer() override;

  private:
    std::vector<uint8_t> data_;
    uint32_t usage_;
    Format format_;
    Pool pool_;
    std::shared_ptr<ResourceTracker> tracker_;
    bool locked_ = false;
};

}  // namespace d3d
