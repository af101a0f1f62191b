// Mesh vertex and index buffers: the bytes each vertex kind writes, and the rebuild after a
// device reset from the kept source.
#include "library/3d/mesh_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/library/core/draw2d_fixture.h"

namespace {

using MeshBufferTest = Draw2DTest;

std::vector<uint8_t> Bytes(d3d::VertexBuffer* buffer) {
    d3d::VertexBufferDesc desc;
    buffer->GetDesc(&desc);
    void* data = nullptr;
    EXPECT_EQ(buffer->Lock(0, 0, &data, d3d::LOCK_READONLY), d3d::D3D_OK);
    std::vector<uint8_t> out(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + desc.Size);
    buffer->Unlock();
    return out;
}

// Each kind's size, and where its blend weights, indices, colour and coordinates land.
TEST_F(MeshBufferTest, EachKindWritesItsLayout) {
    auto* vb = new CVertexBuffer(2);
    VESKMESHVERTEX* v = vb->GetVertices();
    for (int i = 0; i < 2; ++i) {
        auto* f = reinterpret_cast<float*>(&v[i]);
        for (int k = 0; k < 15; ++k) f[k] = float(i * 100 + k);  // positions, normals, weights
        std::memcpy(v[i].blendIndices, "\x01\x02\x03\x04", 4);
        v[i].color = 0x80402010u + i;
        v[i].u = 0.25f;
        v[i].v = 0.75f;
    }
    struct Case {
        uint32_t kind, size, weights, indicesAt, colourAt;
    } cases[] = {
        {kMeshPlain, 36, 0, 0, 24},       {kMeshMorph, 60, 0, 0, 48},
        {kMeshSkin1, 44, 1, 28, 32},      {kMeshSkin2, 48, 2, 32, 36},
        {kMeshSkin3, 52, 3, 36, 40},      {kMeshMorphSkin1, 68, 1, 52, 56},
        {kMeshMorphSkin2, 72, 2, 56, 60}, {kMeshMorphSkin3, 76, 3, 60, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(MeshVertexSize(c.kind), c.size);
        ASSERT_TRUE(vb->Create(0, 0, c.kind));
        std::vector<uint8_t> bytes = Bytes(vb->GetBuffer());
        ASSERT_EQ(bytes.size(), 2 * c.size);
        const uint8_t* second = bytes.data() + c.size;
        float f[3];
        std::memcpy(f, second + 12, 12);
        EXPECT_EQ(f[0], 103);  // the normal follows the position
        uint32_t colour;
        std::memcpy(&colour, second + c.colourAt, 4);
        EXPECT_EQ(colour, 0x80402011u);
        float uv[2];
        std::memcpy(uv, second + c.colourAt + 4, 8);
        EXPECT_EQ(uv[1], 0.75f);
        if (c.weights) {
            uint32_t weightsAt = c.indicesAt - 4 * c.weights;
            std::memcpy(f, second + weightsAt, 4 * c.weights);
            for (uint32_t k = 0; k < c.weights; ++k) EXPECT_EQ(f[k], 112 + k);
            EXPECT_EQ(std::memcmp(second + c.indicesAt, "\x01\x02\x03\x04", 4), 0);
        }
    }
    // Kind 7 writes the source records unchanged.
    ASSERT_TRUE(vb->Create(0, 0, kMeshMorphSkin3));
    EXPECT_EQ(std::memcmp(Bytes(vb->GetBuffer()).data(), v, 2 * sizeof(VESKMESHVERTEX)), 0);
    EXPECT_FALSE(vb->Create(0, 0, 8));
    vb->Release();
}

// After a device loss and reset both buffers hold the same bytes again without a refill.
TEST_F(MeshBufferTest, BuffersComeBackAfterAReset) {
    auto* vb = new CVertexBuffer(3);
    auto* ib = new CMeshIndex(3);
    for (int i = 0; i < 3; ++i) {
        vb->GetVertices()[i].position[0] = float(i);
        ib->GetIndices()[i] = uint16_t(2 - i);
    }
    ASSERT_TRUE(vb->Create(0, 0, kMeshPlain));
    ASSERT_TRUE(ib->Create(0, 0));
    std::vector<uint8_t> before = Bytes(vb->GetBuffer());
    vb->OnLostDevice();
    ib->OnLostDevice();
    EXPECT_EQ(vb->GetBuffer(), nullptr);
    EXPECT_EQ(ib->GetBuffer(), nullptr);
    vb->OnResetDevice();
    ib->OnResetDevice();
    ASSERT_NE(vb->GetBuffer(), nullptr);
    EXPECT_EQ(Bytes(vb->GetBuffer()), before);
    void* data = nullptr;
    ASSERT_EQ(ib->GetBuffer()->Lock(0, 0, &data, 0), d3d::D3D_OK);
    EXPECT_EQ(static_cast<uint16_t*>(data)[0], 2);
    ib->GetBuffer()->Unlock();
    // Bound for a draw: the declaration and the index buffer reach the device.
    vb->Set();
    ib->Set();
    d3d::VertexDeclaration* decl = nullptr;
    Vesk3D::GetDevice()->GetVertexDeclaration(&decl);
    ASSERT_NE(decl, nullptr);
    EXPECT_EQ(decl->Elements().size(), 4u);
    decl->Release();
    Vesk3D::GetDevice()->SetVertexDeclaration(nullptr);
    Vesk3D::GetDevice()->SetStreamSource(0, nullptr, 0, 0);
    Vesk3D::GetDevice()->SetIndices(nullptr);
    vb->Release();
    ib->Release();
}

}  // namespace
