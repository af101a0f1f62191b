// A mesh's geometry: every vertex in one full source layout, from which the device vertex buffer
// of the mesh's vertex kind is built with its declaration, and the 16-bit indices. Both keep
// their source in system memory, so they rebuild their device buffers after a reset.
#pragma once
#include <cstdint>

#include "library/core/base_object.h"
#include "platform/d3d/d3d_device.h"

// The source vertex (76 bytes).
struct VESKMESHVERTEX {
    float position[3];
    float normal[3];
    float position1[3];
    float normal1[3];
    float blendWeights[3];
    uint8_t blendIndices[4];
    uint32_t color;  // A8R8G8B8
    float u, v;
};
static_assert(sizeof(VESKMESHVERTEX) == 76);

// The device layouts: plain, morph, and skin with one to three stored weights, without and
// with morphing.
enum VeskMeshVertexKind : uint32_t {
    kMeshPlain = 0,
    kMeshMorph = 1,
    kMeshSkin1 = 2,
    kMeshSkin2 = 3,
    kMeshSkin3 = 4,
    kMeshMorphSkin1 = 5,
    kMeshMorphSkin2 = 6,
    kMeshMorphSkin3 = 7,
};
inline constexpr uint32_t kMeshVertexKinds = 8;

// Usage and pool of vertex and index buffers built for a vertex shader of the given version.
void MeshBufferUsage(uint32_t major, uint32_t minor, uint32_t* usage, d3d::Pool* pool);

// Bytes of one device vertex of a kind (0 for a kind past the table).
uint32_t MeshVertexSize(uint32_t kind);

class CVertexBuffer : public CBaseObject {
  public:
    // count zero-filled source records.
    explicit CVertexBuffer(uint32_t count);
    ~CVertexBuffer() override;

    // Releases the buffer and the declaration.
    virtual void OnLostDevice();
    // Create with the kept version and kind.
    virtual void OnResetDevice();
    // Builds the device buffer of the kind from the source records for a vertex shader of the
    // given version (system memory with software processing when the device cannot run it),
    // and its declaration; false, with the log's red line, when a step fails.
    virtual bool Create(uint32_t major, uint32_t minor, uint32_t kind);
    virtual VESKMESHVERTEX* GetVertices() { return vertices_; }
    virtual uint32_t GetCount() const { return count_; }
    // Binds the declaration and the buffer as stream 0.
    virtual void Set();

    d3d::VertexBuffer* GetBuffer() const { return buffer_; }

  private:
    void ReleaseDevice();

    uint32_t count_;
    VESKMESHVERTEX* vertices_;
    d3d::VertexBuffer* buffer_ = nullptr;
    d3d::VertexDeclaration* declaration_ = nullptr;
    uint32_t kind_ = 0;
    uint16_t major_ = 0, minor_ = 0;
};

class CMeshIndex : public CBaseObject {
  public:
    explicit CMeshIndex(uint32_t count);
    ~CMeshIndex() override;

    virtual void OnLostDevice();
    virtual void OnResetDevice();
    virtual bool Create(uint32_t major, uint32_t minor);
    virtual uint16_t* GetIndices() { return indices_; }
    virtual uint32_t GetCount() const { return count_; }
    // Binds the index buffer.
    virtual void Set();

    d3d::IndexBuffer* GetBuffer() const { return buffer_; }

  private:
    uint32_t count_;
    uint16_t* indices_;
    d3d::IndexBuffer* buffer_ = nullptr;
    uint16_t major_ = 0, minor_ = 0;
};
