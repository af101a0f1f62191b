// The software Direct3D 9 device: render, texture-stage and sampler states, render targets,
// clears, presents and draw calls into 32-bit ARGB memory.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d/d3d_raster.h"
#include "platform/d3d/d3d_resource.h"
#include "platform/d3d/d3d_result.h"
#include "platform/d3d/d3d_types.h"
#include "platform/d3d/d3d_unknown.h"
#include "platform/d3d/d3d_vertex.h"

namespace d3d {

class Device : public Unknown {
  public:
    Device(Direct3D* parent, const DeviceCreationParameters& creation, const Caps& caps,
           const PresentParameters& params);

    // ---- device and presentation ----
    HRESULT TestCooperativeLevel() const;
    uint32_t GetAvailableTextureMem() const;
    HRESULT GetDirect3D(Direct3D** d3d);
    HRESULT GetDeviceCaps(Caps* caps) const;
    HRESULT GetCreationParameters(DeviceCreationParameters* params) const;
    HRESULT GetDisplayMode(uint32_t swapChain, DisplayMode* mode) const;
    // Rebuilds the back buffer for the new parameters and returns every state to its default;
    // refused while a default-pool resource is still alive.
    HRESULT Reset(PresentParameters* params);
    // Shows the back buffer in the window (the override, else the device window); the back
    // buffer keeps its contents.
    HRESULT Present(const Rect* src, const Rect* dst, WindowHandle windowOverride,
                    const void* dirty);
    HRESULT GetBackBuffer(uint32_t swapChain, uint32_t index, uint32_t type, Surface** surface);
    HRESULT SetDialogBoxMode(bool enable);

    // ---- resources ----
    HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                          Format format, Pool pool, Texture** texture, void* shared);
    HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                               VertexBuffer** buffer, void* shared);
    // format: FMT_INDEX16 or FMT_INDEX32.
    HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                              IndexBuffer** buffer, void* shared);
    HRESULT CreateRenderTarget(uint32_t width, uint32_t height, Format format, uint32_t multiSample,
                               uint32_t quality, bool lockable, Surface** surface, void* shared);
    HRESULT CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                      uint32_t multiSample, uint32_t quality, bool discard,
                                      Surface** surface, void* shared);
    HRESULT CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                        Surface** surface, void* shared);
    HRESULT UpdateSurface(Surface* src, const Rect* srcRect, Surface* dst, const int32_t* dstPoint);
    HRESULT UpdateTexture(BaseTexture* src, BaseTexture* dst);
    HRESULT GetRenderTargetData(Surface* renderTarget, Surface* dst);
    HRESULT StretchRect(Surface* src, const Rect* srcRect, Surface* dst, const Rect* dstRect,
                        uint32_t filter);
    HRESULT ColorFill(Surface* surface, const Rect* rect, uint32_t colour);

    // ---- targets and viewport ----
    HRESULT SetRenderTarget(uint32_t index, Surface* surface);
    HRESULT GetRenderTarget(uint32_t index, Surface** surface);
    HRESULT SetDepthStencilSurface(Surface* surface);
    HRESULT GetDepthStencilSurface(Surface** surface);
    HRESULT SetViewport(const Viewport* viewport);
    HRESULT GetViewport(Viewport* viewport) const;
    HRESULT SetScissorRect(const Rect* rect);
    HRESULT GetScissorRect(Rect* rect) const;
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float z,
                  uint32_t stencil);

    // ---- states ----
    HRESULT SetRenderState(uint32_t state, uint32_t value);
    HRESULT GetRenderState(uint32_t state, uint32_t* value) const;
    HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
    HRESULT GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) const;
    HRESULT SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value);
    HRESULT GetSamplerState(uint32_t sampler, uint32_t type, uint32_t* value) const;
    HRESULT SetTexture(uint32_t stage, BaseTexture* texture);
    HRESULT GetTexture(uint32_t stage, BaseTexture** texture);
    // The world, view and projection matrices (identity after creation and reset).
    HRESULT SetTransform(uint32_t state, const float* matrix);
    HRESULT GetTransform(uint32_t state, float* matrix) const;
    HRESULT SetSoftwareVertexProcessing(bool software);
    bool GetSoftwareVertexProcessing() const { return softwareVp_; }

    // ---- drawing ----
    // The vertex format or the declaration, whichever was set last, describes the stream.
    HRESULT SetFVF(uint32_t fvf);
    HRESULT GetFVF(uint32_t* fvf) const;
    HRESULT CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** decl);
    HRESULT SetVertexDeclaration(VertexDeclaration* decl);
    HRESULT GetVertexDeclaration(VertexDeclaration** decl);
    // An emulated vertex shader replaces the fixed-function transform (none: back to it).
    HRESULT SetVertexShader(VertexShader* shader);
    HRESULT GetVertexShader(VertexShader** shader);
    // No pixel shader exists; only none can be set.
    HRESULT SetPixelShader(PixelShader* shader);
    HRESULT SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset,
                            uint32_t stride);
    HRESULT DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount);
    HRESULT SetIndices(IndexBuffer* indices);
    HRESULT GetIndices(IndexBuffer** indices);
    // The corners are the indices from startIndex on, each counted from baseVertexIndex in the
    // stream; an index that is missing or names no vertex of the stream refuses the call. The
    // minimum index and vertex count only tell Direct3D which vertices to process; here every
    // vertex is processed as it is read.
    HRESULT DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertexIndex,
                                 uint32_t minVertexIndex, uint32_t numVertices, uint32_t startIndex,
                                 uint32_t primitiveCount);
    HRESULT DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                            uint32_t stride);

    // ---- inside the stand-in ----
    void MarkLost();
    // Every draw call that follows is drawn `times` times over (at least once), with the pixels
    // that many identical calls would give; where no pixel can be reached twice within a call,
    // each is blended that many times in one walk.
    void SetDrawRepeat(uint32_t times) { drawRepeat_ = times > 0 ? times : 1; }
    uint32_t PresentCount() const { return presents_; }

  protected:
    // A device of no adapter with a 1 x 1 back buffer, for tests of the objects that only hold
    // a device.
    Device();
    ~Device() override;

  private:
    enum class Coop { Ok, Lost, NotReset };

    void SetDefaultStates();
    // Drops the textures, stream, indices and target the device holds (the target becomes the back
    // buffer).
    void ReleaseBindings();
    bool BuildBackBuffer(const PresentParameters& params);
    bool ValidPresentParameters(PresentParameters& params) const;
    void BuildDrawState(DrawState* s);
    void TakeTarget(DrawState* s, const Rect& region);
    // The box of target pixels a draw of vertices first .. last can reach.
    Rect DrawRegion(PrimitiveType type, uint32_t first, uint32_t last, const DrawState& s) const;
    HRESULT Draw(PrimitiveType type, uint32_t primitiveCount, const uint8_t* data, size_t bytes,
                 uint32_t stride, const IndexBuffer* indices = nullptr, uint32_t startIndex = 0);
    // Vertex processing of the stream's vertices first to last into processed_.
    void ProcessVertices(const VertexLayout& layout, const uint8_t* data, uint32_t stride,
                         uint32_t first, uint32_t last);
    // One triangle or line of processed vertices, clipped when it reaches outside the volume.
    void EmitTriangle(uint32_t a, uint32_t b, uint32_t c);
    void EmitLine(uint32_t a, uint32_t b);
    template <class VertexOf>
    void EmitPrimitives(PrimitiveType type, uint32_t count, VertexOf vertex);
    template <class VertexOf>
    bool RepeatsInOneWalk(const DrawState& state, PrimitiveType type, uint32_t primitives,
                          VertexOf vertex) const;
    template <class VertexOf>
    bool OverwritesTarget(const DrawState& state, PrimitiveType type, uint32_t primitives,
                          VertexOf vertex) const;
    float* TransformSlot(uint32_t state);
    void SetTargetDefaults();

    Direct3D* parent_;
    DeviceCreationParameters creation_;
    Caps caps_;
    PresentParameters params_;
    std::shared_ptr<ResourceTracker> tracker_;
    Surface* backBuffer_ = nullptr;
    Surface* renderTarget_ = nullptr;
    Surface* depthStencil_ = nullptr;
    Surface* autoDepthStencil_ = nullptr;
    Coop coop_ = Coop::Ok;
    bool inScene_ = false;
    bool softwareVp_ = false;
    bool dialogBoxMode_ = false;
    uint32_t presents_ = 0;

    uint32_t renderStates_[RENDER_STATE_SLOTS] = {};
    uint32_t stageStates_[MAX_STAGES][TSS_SLOTS] = {};
    uint32_t samplerStates_[MAX_STAGES][SAMP_SLOTS] = {};
    BaseTexture* textures_[MAX_STAGES] = {};
    Viewport viewport_;
    Rect scissor_;
    float world_[16], view_[16], projection_[16];
    float toClip_[16];  // world x view x projection of the draw call under way
    uint32_t fvf_ = 0;
    VertexDeclaration* declaration_ = nullptr;
    VertexShader* vertexShader_ = nullptr;
    // The vertices of the draw call under way after processing, from processedFirst_ on.
    struct Processed {
        VertexOutput out;
        ScreenVertex screen;
        uint32_t clip;  // ClipCode; 0 for pre-transformed vertices
    };
    std::vector<Processed> processed_;
    uint32_t processedFirst_ = 0;
    VertexBuffer* stream_ = nullptr;
    IndexBuffer* indices_ = nullptr;
    uint32_t streamOffset_ = 0, streamStride_ = 0;
    Rasterizer raster_;
    uint32_t drawRepeat_ = 1;
};

}  // namespace d3d
