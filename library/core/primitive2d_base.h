// What the batched 2D primitives (points, lines, triangle batches, sprites) share: the vertex
// store kept in system memory, the object's own dynamic vertex buffer, device loss and reset,
// the scissor rectangle, the zoom and perspective steps applied to new vertices, and the vertex
// interpolation of the edge clippers. Also the manager base that broadcasts the settings.
#pragma once
#include <cstdint>

#include "library/core/base_mgr.h"
#include "library/core/device_object.h"
#include "library/core/vesk_vertex2d.h"
#include "platform/d3d/d3d_resource.h"

class CPrimitive2DBase : public CDeviceObject {
  public:
    explicit CPrimitive2DBase(CBaseMgr* manager) : CDeviceObject(manager) {}
    // Releases the vertex buffer and frees the sort list and the vertex store.
    ~CPrimitive2DBase() override;

    // Releases the vertex buffer; the store stays.
    void OnLostDevice() override;
    // Builds the vertex buffer again and refills it from the store (End).
    void OnResetDevice() override;

    // Each kind reads n as its own unit (points, lines or triangles).
    virtual bool Push(const VESKVERTEX2D* vertices, uint32_t n) = 0;
    virtual void Begin() = 0;
    virtual void End() = 0;
    virtual void Render() = 0;
    // The vertices submitted after the scissor test or clipping, before the capacity test.
    virtual int32_t GetRequestCount();
    // The rectangle (left, top, right, bottom) switches the scissor on; null switches it off.
    virtual void SetScissor(const d3d::Rect* rect);
    // Both apply to vertices pushed afterwards.
    virtual void SetPerspective(bool on, float centreX, float centreY, float factor);
    virtual void SetZoom(bool on, float centreX, float centreY, float scale);

    // out = a + (b - a) * t for every float; the colour per 8-bit channel, truncated.
    static void InterpolateVertex(const VESKVERTEX2D& a, const VESKVERTEX2D& b, VESKVERTEX2D* out,
                                  float t);

  protected:
    // Perspective, zoom, the virtual-screen scale and the half-pixel shift, in place.
    void ConvertVertex(VESKVERTEX2D* v) const;
    // A default-pool, dynamic, write-only buffer of the stored length and format.
    d3d::HRESULT CreateVertexBuffer();
    void ReleaseVertexBuffer();
    void FreeStores();
    // The bytes of count vertices of size bytes (or nodes), or 0 when they do not fit 32 bits.
    static uint32_t Bytes(uint64_t count, uint64_t size);
    // Points and lines: the buffer and store for count 20-byte vertices, with their log lines.
    bool CreateUntextured(uint32_t count, const char* title);
    // Points and lines: an empty batch; the whole buffer locked and the store copied in.
    void BeginUntextured();
    void EndUntextured();
    // Draws the buffer's first vertices as primitives of the type with the stored stride.
    void DrawBuffer(d3d::PrimitiveType type, uint32_t primitives);

    d3d::VertexBuffer* vertexBuffer_ = nullptr;
    uint32_t* sortList_ = nullptr;  // bucket heads: node number + 1, 0 for an empty bucket
    uint8_t* store_ = nullptr;
    int32_t vertexType_ = 0;
    uint32_t vertexFormat_ = 0;
    uint32_t bufferLength_ = 0;
    uint32_t vertexSize_ = 0;
    uint32_t capacity_ = 0;
    uint32_t storedCount_ = 0;
    uint32_t storeOffset_ = 0;
    uint32_t requestCount_ = 0;
    bool sort_ = false;
    bool perspectiveOn_ = false;
    bool zoomOn_ = false;
    bool scissorOn_ = false;
    float perspectiveX_ = 0, perspectiveY_ = 0, perspectiveFactor_ = 0;
    float zoomX_ = 0, zoomY_ = 0, zoomScale_ = 0;
    float scissorLeft_ = 0, scissorTop_ = 0, scissorRight_ = 0, scissorBottom_ = 0;
};

// The create slot every 2D manager shares: the object joins the manager's list, the title is
// logged in blue and the object's own Create runs; success returns it with one reference,
// failure logs "Failed!" and releases it.
template <class Object, class... Args>
Object* CreatePrimitive2D(CBaseMgr* manager, const char* title, Args... args);

class CPrimitive2DBaseMgr : public CDeviceObjectMgr {
  public:
    explicit CPrimitive2DBaseMgr(d3d::Device* device) : CDeviceObjectMgr(device) {}

    // The same operation on every listed primitive, in list order.
    virtual void SetScissor(const d3d::Rect* rect);
    virtual void SetZoom(bool on, float x, float y, float scale);
    virtual void SetPerspective(bool on, float x, float y, float factor);
};

#include <new>

#include "library/core/log.h"

template <class Object, class... Args>
Object* CreatePrimitive2D(CBaseMgr* manager, const char* title, Args... args) {
    Object* object = new (std::nothrow) Object(manager);
    if (!object) return nullptr;
    Vesk::LogBlue("%s", title);
    if (!object->Create(args...)) {
        Vesk::LogRed("Failed!");
        Vesk::LogLineBreak();
        object->Release();
        return nullptr;
    }
    Vesk::LogGreen("Success!");
    Vesk::LogLineBreak();
    return object;
}
