// Batched 3D triangles placed by a pose: the vertex store kept in system memory for re-upload
// after a device reset, the object's dynamic vertex buffer, and the draw with the pose's world
// matrix. The textured 3D sprites build on it.
#pragma once
#include <cstdint>

#include "library/3d/style.h"
#include "library/core/device_object.h"
#include "platform/d3d/d3d_resource.h"

// The record every push takes; a batch keeps only the first 16 + 8 x texture-sets bytes.
struct VESKVERTEX3D {
    float x, y, z;
    uint32_t diffuse;  // A8R8G8B8
    float uv[4][2];
};
static_assert(sizeof(VESKVERTEX3D) == 48);

class CPrimitive3DBase : public CDeviceObject {
  public:
    explicit CPrimitive3DBase(CBaseMgr* manager) : CDeviceObject(manager) {}
    // Releases the vertex buffer and frees the store.
    ~CPrimitive3DBase() override;

    // Releases the vertex buffer; the store stays.
    void OnLostDevice() override;
    // Builds the buffer again and uploads the kept batch, so it draws without a new push.
    void OnResetDevice() override;

    virtual bool Push(const VESKVERTEX3D* vertices, uint32_t n) = 0;
    virtual void Begin() = 0;
    virtual void End() = 0;
    virtual void Render() = 0;
    // Vertices asked for by pushes, refused ones included.
    virtual int32_t GetRequestCount() { return int32_t(requestCount_); }

    uint32_t GetVertexCount() const { return count_; }
    uint32_t GetCapacity() const { return capacity_; }

  protected:
    // The buffer and store for capacity vertices of texture-sets coordinate pairs, with the log
    // lines of creation under the class's title.
    bool CreateBuffers(const char* title, uint32_t capacity, uint32_t textureSets);
    d3d::HRESULT CreateVertexBuffer();
    // Copies n primitives of perPrimitive records each while they fit; false at the first that
    // does not (those before it stay). Every primitive asked for counts as requested.
    // keepOneFree: a batch of points or lines always leaves one vertex of the buffer unused.
    bool PushRecords(const VESKVERTEX3D* vertices, uint32_t n, uint32_t perPrimitive,
                     bool keepOneFree);
    // Locks the buffer (whole, or the used bytes) and copies the store in.
    void Upload(bool whole);
    // One draw of the buffer's first vertices with the world matrix.
    void Draw(d3d::PrimitiveType type, uint32_t primitives, const CMatrix& world);

    d3d::VertexBuffer* vertexBuffer_ = nullptr;
    uint8_t* store_ = nullptr;
    uint32_t textureSets_ = 0;
    uint32_t fvf_ = 0;
    uint32_t bufferBytes_ = 0;
    uint32_t vertexSize_ = 0;
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
    uint32_t offset_ = 0;
    uint32_t requestCount_ = 0;
};

// A point batch (n counts points: one record each, no texture coordinates).
class CPoint3D : public CPrimitive3DBase, public CStyle {
  public:
    explicit CPoint3D(CBaseMgr* manager) : CPrimitive3DBase(manager) {}
    ~CPoint3D() override;

    virtual bool Create(uint32_t capacity);
    bool Push(const VESKVERTEX3D* vertices, uint32_t n) override;
    // Empties the batch; the request count runs on across batches.
    void Begin() override;
    void End() override;
    void Render() override;
};

// A line batch (n counts lines: two records each, no texture coordinates).
class CLine3D : public CPrimitive3DBase, public CStyle {
  public:
    explicit CLine3D(CBaseMgr* manager) : CPrimitive3DBase(manager) {}
    ~CLine3D() override;

    virtual bool Create(uint32_t capacity);
    bool Push(const VESKVERTEX3D* vertices, uint32_t n) override;
    // Empties the batch; the request count runs on across batches.
    void Begin() override;
    void End() override;
    void Render() override;
};

// A triangle batch (n counts triangles: three records each).
class CPrimitive3D : public CPrimitive3DBase, public CStyle {
  public:
    explicit CPrimitive3D(CBaseMgr* manager) : CPrimitive3DBase(manager) {}
    ~CPrimitive3D() override;

    // capacity: vertices; textureSets: 0 to 4 coordinate pairs a vertex.
    virtual bool Create(uint32_t capacity, uint32_t textureSets);
    // Copies whole triangles while they fit; false at the first that does not (those before it
    // stay).
    bool Push(const VESKVERTEX3D* vertices, uint32_t n) override;
    void Begin() override;
    void End() override;
    // Draws the batch with the pose's world matrix (UpdateMatrix builds it); nothing when empty.
    void Render() override;
};
