// Grid objects: the cells' device buffers in both layouts, their release on a device loss and
// rebuild after the reset, a failing cell, and the teardown of a used entry.
#include "library/3d/grids.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/3d/shader_fx.h"
#include "library/core/log.h"
#include "library/core/vesk_memory.h"
#include "tests/library/core/draw2d_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace VeskSimple;

template <class T>
T* Alloc(size_t count) {
    return static_cast<T*>(Vesk::MemAlloc(sizeof(T) * count));
}

// A vertex or index buffer's bytes.
template <class Buffer, class Desc>
std::vector<uint8_t> Bytes(Buffer* buffer, Desc desc = {}) {
    buffer->GetDesc(&desc);
    void* data = nullptr;
    EXPECT_EQ(buffer->Lock(0, 0, &data, d3d::LOCK_READONLY), d3d::D3D_OK);
    uint32_t size = desc.Size;
    std::vector<uint8_t> out(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    buffer->Unlock();
    return out;
}

class GridTest : public Draw2DTest {
  protected:
    void TearDown() override {
        d3d::GetTestHooks().failVertexBuffer = nullptr;
        if (logOpen_) {
            Vesk::LogClose();
            Vesk::SetLogFileName("");
            fs::remove_all(dir_);
        }
        Draw2DTest::TearDown();
    }

    // Entry `index` in use as an n x n grid; cell i gets counts[i] vertices (each field numbered
    // from the cell and the vertex) and as many indices, counting down.
    VESKGRID& MakeGrid(uint32_t index, int32_t n, const std::vector<uint32_t>& counts,
                       bool tangent) {
        VESKGRID& grid = GetGrids()[index];
        grid.inUse = 1;
        grid.refCount = 1;
        grid.cellsPerSide = n;
        grid.tangentLayout = tangent;
        grid.cells = Alloc<VESKGRIDCELL>(size_t(n) * n);
        for (size_t i = 0; i < counts.size(); ++i) {
            VESKGRIDCELL& cell = grid.cells[i];
            cell.vertexCount = cell.indexCount = counts[i];
            cell.vertices = Alloc<VESKGRIDVERTEX>(counts[i]);
            cell.indices = Alloc<uint16_t>(counts[i]);
            for (uint32_t v = 0; v < counts[i]; ++v) {
                auto* f = reinterpret_cast<float*>(&cell.vertices[v]);
                for (int k = 0; k < 12; ++k) f[k] = float(i * 1000 + v * 100 + k);
                cell.vertices[v].color = 0xFF000000u + uint32_t(i * 16 + v);
                cell.vertices[v].u = 0.25f * float(v);
                cell.vertices[v].v = float(i);
                cell.indices[v] = uint16_t(counts[i] - 1 - v);
            }
        }
        return grid;
    }

    void OpenLog() {
        dir_ = fs::temp_directory_path() / ("qv_grids_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        Vesk::SetLogFileName((dir_ / "VeskLog.html").c_str());
        ASSERT_TRUE(Vesk::LogOpen("QuorvelD"));
        logOpen_ = true;
        logStart_ = LogText().size();
    }
    std::string LogText() const {
        std::ifstream in(dir_ / "VeskLog.html", std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str().substr(logStart_);
    }

    fs::path dir_;
    bool logOpen_ = false;
    size_t logStart_ = 0;
};

// The bytes a cell's vertex buffer must hold: the source records themselves in the tangent
// layout; position, normal, colour, u and v in the plain one.
std::vector<uint8_t> Expected(const VESKGRIDCELL& cell, bool tangent) {
    std::vector<uint8_t> out;
    for (uint32_t v = 0; v < cell.vertexCount; ++v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&cell.vertices[v]);
        if (tangent) {
            out.insert(out.end(), p, p + 60);
        } else {
            out.insert(out.end(), p, p + 24);
            out.insert(out.end(), p + 48, p + 60);
        }
    }
    return out;
}

// Each cell's buffers in the layout its grid asks for; an empty cell has none. A loss takes the
// buffers (the declarations stay) and the reset builds the same bytes again from the kept source.
TEST_F(GridTest, CellsAreBuiltAndComeBackAfterAReset) {
    // Our device has no hardware vertex processing: every version is processed in software,
    // from system memory.
    const uint32_t usage = d3d::USAGE_WRITEONLY | d3d::USAGE_SOFTWAREPROCESSING;
    struct Case {
        bool tangent;
        size_t elements;
    } cases[] = {{true, 6}, {false, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tangent);
        VESKGRID& grid = MakeGrid(7, 2, {3, 0, 2, 1}, c.tangent);
        grid.shaderMajor = 2;
        ASSERT_TRUE(BuildGridBuffers(7));
        for (int i = 0; i < 4; ++i) {
            const VESKGRIDCELL& cell = grid.cells[i];
            if (i == 1) {
                EXPECT_EQ(cell.declaration, nullptr);
                EXPECT_EQ(cell.vertexBuffer, nullptr);
                EXPECT_EQ(cell.indexBuffer, nullptr);
                continue;
            }
            ASSERT_NE(cell.declaration, nullptr);
            ASSERT_NE(cell.vertexBuffer, nullptr);
            ASSERT_NE(cell.indexBuffer, nullptr);
            EXPECT_EQ(cell.declaration->Elements().size(), c.elements);
            EXPECT_EQ(Bytes(cell.vertexBuffer, d3d::VertexBufferDesc{}), Expected(cell, c.tangent));
            d3d::VertexBufferDesc vd;
            cell.vertexBuffer->GetDesc(&vd);
            EXPECT_EQ(vd.Usage, usage);
            EXPECT_EQ(vd.Pool, d3d::POOL_SYSTEMMEM);
            d3d::IndexBufferDesc id;
            cell.indexBuffer->GetDesc(&id);
            EXPECT_EQ(id.Usage, d3d::USAGE_WRITEONLY);
            EXPECT_EQ(id.Pool, d3d::POOL_SYSTEMMEM);
            std::vector<uint8_t> indices = Bytes(cell.indexBuffer, d3d::IndexBufferDesc{});
            ASSERT_EQ(indices.size(), cell.indexCount * 2);
            EXPECT_EQ(std::memcmp(indices.data(), cell.indices, indices.size()), 0);
        }

        Vesk3D::ResetDevice(true);
        EXPECT_EQ(Vesk3D::GetDevice()->TestCooperativeLevel(), d3d::D3D_OK);
        for (int i = 0; i < 4; ++i) {
            const VESKGRIDCELL& cell = grid.cells[i];
            EXPECT_EQ(cell.vertexBuffer != nullptr, i != 1);
            if (cell.vertexBuffer) {
                EXPECT_EQ(Bytes(cell.vertexBuffer, d3d::VertexBufferDesc{}),
                          Expected(cell, c.tangent));
            }
        }

        OnLostGrids();
        EXPECT_EQ(grid.cells[0].vertexBuffer, nullptr);
        EXPECT_EQ(grid.cells[0].indexBuffer, nullptr);
        EXPECT_NE(grid.cells[0].declaration, nullptr);
        OnResetGrids();
        ASSERT_NE(grid.cells[3].indexBuffer, nullptr);
        EXPECT_EQ(Bytes(grid.cells[3].vertexBuffer, d3d::VertexBufferDesc{}),
                  Expected(grid.cells[3], c.tangent));

        FinalizeGrids();
        ASSERT_TRUE(InitializeGrids());
    }
}

// A cell whose buffers cannot be made keeps no device objects and logs its row and column in
// red; every other cell is still built.
TEST_F(GridTest, AFailingCellIsLoggedAndTheRestAreBuilt) {
    OpenLog();
    struct Case {
        const char* message;
        uint32_t indexCount;  // of the cell in row 2, column 3
        bool failVertexBuffer;
    } cases[] = {
        {"頂点バッファの生成に失敗 (2,3) [ Direct3D が処理を行うのに十分なディスプレイ "
         "メモリがない。 ]",
         7, true},
        {"インデックスバッファの生成に失敗 (2,3) [ ", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<uint32_t> counts(16, 3);
        counts[2 * 4 + 3] = 7;
        VESKGRID& grid = MakeGrid(0, 4, counts, false);
        grid.cells[2 * 4 + 3].indexCount = c.indexCount;
        d3d::GetTestHooks().failVertexBuffer = [&c](uint32_t length) {
            return c.failVertexBuffer && length == 7 * kGridPlainVertexSize;
        };
        logStart_ = 0;
        logStart_ = LogText().size();  // only this case's lines
        ASSERT_TRUE(BuildGridBuffers(0));
        EXPECT_NE(LogText().find(c.message), std::string::npos) << LogText();
        for (int i = 0; i < 16; ++i) {
            const VESKGRIDCELL& cell = grid.cells[i];
            bool built = i != 2 * 4 + 3;
            EXPECT_EQ(cell.declaration != nullptr, built) << i;
            EXPECT_EQ(cell.vertexBuffer != nullptr, built) << i;
            EXPECT_EQ(cell.indexBuffer != nullptr, built) << i;
        }
        FinalizeGrids();
        ASSERT_TRUE(InitializeGrids());
    }
}

// The end releases a used entry whatever its references: one reference of each material texture
// and of the effect, the quad tree with its missing children, every cell and block. The leak
// checker sees anything left.
TEST_F(GridTest, FinalizeTearsDownUsedEntries) {
    VESKGRID& grid = MakeGrid(63, 2, {3, 3, 3, 3}, true);
    grid.refCount = 5;
    ASSERT_TRUE(BuildGridBuffers(63));
    grid.block = Vesk::MemAlloc(32);
    grid.cells[1].blocks[0] = Vesk::MemAlloc(8);
    grid.cells[2].blocks[1] = Vesk::MemAlloc(8);

    VTEXTURE texture = MakeTexture(2, 2, [](int, int) { return 0xFFFFFFFFu; });
    grid.materialCount = 2;
    grid.materials = Alloc<VESKGRIDMATERIAL>(2);
    grid.materials[0].textures[0] = texture;
    grid.materials[1].textures[3] = texture;
    VeskTexture::AddRef(texture);
    VeskTexture::AddRef(texture);
    grid.effect = VeskShaderFx::Create(0, 0, 0, nullptr);
    ASSERT_NE(grid.effect, nullptr);
    grid.effect->AddRef();
    CShader* effect = grid.effect;

    grid.quadTree = Alloc<VESKGRIDNODE>(1);
    grid.quadTree->children[0] = Alloc<VESKGRIDNODE>(1);
    grid.quadTree->children[3] = Alloc<VESKGRIDNODE>(1);
    grid.quadTree->children[3]->children[1] = Alloc<VESKGRIDNODE>(1);

    FinalizeGrids();
    EXPECT_EQ(GetGrids(), nullptr);
    EXPECT_EQ(texture->GetRefCount(), 1u);
    EXPECT_EQ(effect->GetRefCount(), 1u);
    VeskTexture::Release(texture);
    VeskShaderFx::Release(effect);
    ASSERT_TRUE(InitializeGrids());
}

}  // namespace
