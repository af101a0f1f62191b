// Surfaces and sheets: pictures in plain surfaces, device reset, drawing through a device
// context, stretching copies, and pictures cut into tiles and drawn back exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/core/log.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_modules.h"
#include "library/core/vesk_sheet.h"
#include "library/core/vesk_surface.h"
#include "library/core/vesk_texture.h"
#include "platform/d3d/d3d_test_hooks.h"
#include "platform/gdi/gdi_dc.h"
#include "tests/library/core/vesk_test_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace d3d;

// A 32-bit top-down BMP (BI_RGB; alpha is not kept by readers, so pixels are opaque).
std::string Bmp32(int width, int height, const std::vector<uint32_t>& argb) {
    // 54 bytes are the 14-byte file header plus the 40-byte info header. The zero fill also
    // supplies the fields not set below, such as the compression field, where 0 means BI_RGB.
    std::string out(54, '\0');
    // Copied with memcpy because header offsets such as 2 and 10 are not multiples of four.
    auto put32 = [&out](size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, uint32_t(54 + width * height * 4));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    // A negative height marks the rows as stored top to bottom, so the pixels can be appended in
    // the order given, without flipping.
    put32(22, uint32_t(-height));
    uint16_t planes = 1, bits = 32;
    std::memcpy(&out[26], &planes, 2);
    std::memcpy(&out[28], &bits, 2);
    put32(34, uint32_t(width * height * 4));
    // Four-byte pixels make each row a multiple of four bytes, so no row padding is needed. A 6x4
    // picture takes 54 + 96 = 150 bytes.
    for (uint32_t p : argb) {
        uint32_t v = p | 0xFF000000u;
        out.append(reinterpret_cast<const char*>(&v), 4);
    }
    return out;
}

// Red and green repeat every 256 pixels, so blue also carries the tile: the pixels at (0,0),
// (256,0), (0,256) and (256,256) get blue 0, 64, 128 and 192. A tile drawn in another tile's place
// therefore shows up as wrong pixels.
std::vector<uint32_t> Pattern(int width, int height) {
    std::vector<uint32_t> p;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.push_back(0xFF000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 |
                        uint32_t((x / 256 * 64 + y / 256 * 128 + x + y) & 0xFF));
    return p;
}

// Reads in binary mode so that the bytes arrive unchanged; a file that cannot be opened gives an
// empty string.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pixels of a lockable surface, row by row.
std::vector<uint32_t> SurfacePixels(Surface* surface, const Rect* rect = nullptr) {
    LockedRect lr;
    std::vector<uint32_t> out;
    EXPECT_EQ(surface->LockRect(&lr, rect, 0), D3D_OK);
    // The EXPECT above records a failure but does not return, so a lock that yields no bits ends
    // here with an empty vector and no unlock.
    if (!lr.pBits) return out;
    // For a partial lock pBits already points at the rectangle's top-left pixel, so the loops
    // count from 0 and use the rectangle just for its size.
    Rect r = rect ? *rect : Rect{0, 0, int32_t(surface->Width()), int32_t(surface->Height())};
    for (int32_t y = 0; y < r.bottom - r.top; ++y)
        for (int32_t x = 0; x < r.right - r.left; ++x) {
            uint32_t v;
            // Pitch is the distance between rows in bytes and may exceed width * 4, so it must be
            // used to step from row to row.
            std::memcpy(&v, static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
            out.push_back(v);
        }
    surface->UnlockRect();
    return out;
}

// Gives each test a started device, initialized modules and an empty folder of its own. The
// helpers write input files there and read surfaces back as pixel vectors that can be compared
// whole.
class SurfaceTest : public VeskWindowTest {
  protected:
    // The base class comes first because Start uses its window_, and the modules are initialized
    // once the device runs. An ASSERT that fails here keeps the test body from running.
    void SetUp() override {
        VeskWindowTest::SetUp();
        ResetTestHooks();
        win::test::AnswerMessageBoxes(0);
        // The folder carries the test's name, so tests do not see each other's files, and it is
        // emptied first in case an earlier run left something behind.
        dir_ = fs::temp_directory_path() /
               ("qv_surface_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ASSERT_TRUE(Vesk3D::Initialize());
        ASSERT_TRUE(Vesk3D::Start(window_, true));
        ASSERT_TRUE(VeskModules::Initialize());
    }
    // Undoes SetUp in reverse: modules, then device, then window. The log is closed before the
    // folder is deleted because a test may have placed the log file in it.
    void TearDown() override {
        VeskModules::Finalize();
        Vesk3D::Finalize();
        Vesk::LogClose();
        Vesk::SetLogFileName("");
        ResetTestHooks();
        fs::remove_all(dir_);
        VeskWindowTest::TearDown();
    }
    std::string Write(const char* name, const std::string& bytes) {
        fs::path path = dir_ / name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    static std::vector<uint32_t> Pixels(CSurface* surface) {
        Surface* s = nullptr;
        EXPECT_TRUE(surface->GetSurface(&s));
        if (!s) return {};
        std::vector<uint32_t> out = SurfacePixels(s);
        // GetSurface hands out a reference that must be given back; one left over on a
        // default-pool surface would make a later device reset fail.
        s->Release();
        return out;
    }

    fs::path dir_;
};

// A picture in a surface comes back exactly; every creation from a file makes its own surface;
// after a device reset the picture is there again, render targets and plain surfaces are built
// again, and the reset succeeds.
TEST_F(SurfaceTest, SurfacesHoldTheirPictureAcrossADeviceReset) {
    std::vector<uint32_t> pixels = Pattern(6, 4);
    std::string file = Write("p.bmp", Bmp32(6, 4, pixels));
    CSurfaceMgr* manager = VeskSurface::GetManager();
    CSurface* first = manager->CreateFromFile(file.c_str(), 12);
    CSurface* second = manager->CreateFromFile(file.c_str(), 12);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_STREQ(first->GetName(), file.c_str());
    EXPECT_EQ(first->GetWidth(), 6u);
    EXPECT_EQ(first->GetHeight(), 4u);
    EXPECT_EQ(Pixels(first), pixels);
    EXPECT_EQ(manager->CreateFromFile((dir_ / "missing.bmp").string().c_str(), 12), nullptr);

    CSurface* target = manager->CreateRenderTarget(8, 8, 12);
    CSurface* plain = manager->Create(5, 5, 12);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(plain, nullptr);
    // The names carry the size and the format, which shows that format code 12 yields A8R8G8B8
    // here.
    EXPECT_STREQ(target->GetName(), "RENDER_TARGET [8x8] A8R8G8B8");
    EXPECT_STREQ(plain->GetName(), "OFFSCREEN [5x5] A8R8G8B8");
    EXPECT_TRUE(target->IsRenderTarget());
    // Made current before the loss, so that the check after the reset can tell whether the manager
    // put it back as the device's target.
    ASSERT_TRUE(Vesk3D::SetRenderTarget(target));
    CSurface* depth = manager->CreateDepthStencil(8, 8, 1);  // code 1: a 16-bit depth format
    ASSERT_NE(depth, nullptr);
    EXPECT_TRUE(depth->IsDepthStencil());

    // The loss is followed by a single Present, which has to carry out the whole reset. Direct3D
    // refuses a reset while default-pool resources are alive, so D3D_OK below also shows that they
    // were let go in time.
    ForceDeviceLoss(Vesk3D::GetDevice());
    Vesk3D::Present();
    ASSERT_EQ(Vesk3D::GetDevice()->TestCooperativeLevel(), D3D_OK);
    EXPECT_TRUE(win::test::MessageBoxes().empty());
    EXPECT_EQ(Pixels(first), pixels);
    EXPECT_EQ(Pixels(second), pixels);
    // The render target has no file to reload from, so its 8 * 8 = 64 pixels are expected to read
    // as transparent black.
    EXPECT_EQ(Pixels(target), std::vector<uint32_t>(64, 0u));
    // For the plain surface just the size is checked, 5 * 5 = 25 pixels; its contents after a
    // reset are left open.
    EXPECT_EQ(Pixels(plain).size(), 25u);
    Surface* current = nullptr;
    Surface* own = nullptr;
    // Both calls add a reference to the surface they return, so comparing the pointers is followed
    // by two releases.
    Vesk3D::GetDevice()->GetRenderTarget(0, &current);
    ASSERT_TRUE(target->GetSurface(&own));
    EXPECT_EQ(current, own);  // still the target
    current->Release();
    own->Release();
    ASSERT_TRUE(depth->GetSurface(&own));  // built again after the reset
    own->Release();
    depth->Release();
    // The device goes back to its back buffer before the surface that was its target is released.
    Vesk3D::SetRenderTarget(nullptr);
    for (CSurface* s : {first, second, target, plain}) s->Release();
    EXPECT_EQ(manager->GetCount(), 0);
}

// Pixels set through a device context land in the surface or texture; only one context is open
// at a time, and the work surface of a render-target texture is uploaded on request.
TEST_F(SurfaceTest, DeviceContextsDrawIntoSurfacesAndTextures) {
    CSurface* surface = VeskSurface::GetManager()->Create(4, 3, 12);
    ASSERT_NE(surface, nullptr);
    gdi::HDC dc = surface->GetDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(surface->GetDC(), nullptr);
    EXPECT_EQ(gdi::SetPixel(dc, 1, 2, gdi::RGB(10, 20, 30)), gdi::RGB(10, 20, 30));
    EXPECT_EQ(gdi::GetPixel(dc, 1, 2), gdi::RGB(10, 20, 30));
    // Column 4 is the first one outside a surface 4 pixels wide, so this and the negative column
    // below probe both edges.
    EXPECT_EQ(gdi::SetPixel(dc, 4, 0, 0), gdi::CLR_INVALID);
    EXPECT_EQ(gdi::GetPixel(dc, -1, 0), gdi::CLR_INVALID);
    surface->ReleaseDC(dc);
    // Releasing a null context has to be harmless; the pixel check below would show any damage.
    surface->ReleaseDC(nullptr);
    std::vector<uint32_t> expected(12, 0u);
    // Row 2, column 1 is index 2 * 4 + 1 = 9. The colour 10, 20, 30 becomes 0A, 14, 1E in
    // hexadecimal with alpha FF, so a pixel set through the context turns opaque while the others
    // stay 0.
    expected[2 * 4 + 1] = 0xFF0A141Eu;
    EXPECT_EQ(Pixels(surface), expected);
    surface->Release();

    for (bool target : {false, true}) {
        VTEXTURE t =
            target ? VeskTexture::CreateRenderTarget(4, 3, 12) : VeskTexture::Create(4, 3, 12);
        ASSERT_NE(t, nullptr);
        gdi::HDC tdc = t->GetDC();
        ASSERT_NE(tdc, nullptr) << target;
        gdi::SetPixel(tdc, 3, 0, gdi::RGB(1, 2, 3));
        t->ReleaseDC(tdc);
        // Has to come after the context is released and before the lock, or the lock of the
        // render-target texture could miss the pixel. The plain texture gets the same call and
        // must keep its pixel too.
        t->UpdateTexture();
        void* bits = nullptr;
        ASSERT_TRUE(VeskTexture::Lock(t, &bits, nullptr, nullptr, nullptr, nullptr, nullptr));
        uint32_t v;
        // Pixel (3, 0) begins 3 * 4 = 12 bytes into the first row, so the pitch is not needed.
        std::memcpy(&v, static_cast<uint8_t*>(bits) + 12, 4);
        VeskTexture::Unlock(t, false);
        EXPECT_EQ(v, 0xFF010203u) << target;
        VeskTexture::Release(t);
    }
    EXPECT_EQ(gdi::CreateMemoryDC(nullptr, 1, 1, 4), nullptr);
    uint32_t pixel = 0;
    // Two 4-byte pixels need 8 bytes a row, but the last argument allows 4.
    EXPECT_EQ(gdi::CreateMemoryDC(&pixel, 2, 1, 4), nullptr);  // rows too short for the width
}

// A stretching copy between surfaces: 1:1 is exact, and the copy is cut to the viewport.
TEST_F(SurfaceTest, StretchingCopiesAreCutToTheViewport) {
    std::vector<uint32_t> pixels = Pattern(8, 8);
    std::string file = Write("p.bmp", Bmp32(8, 8, pixels));
    CSurfaceMgr* manager = VeskSurface::GetManager();
    CSurface* source = manager->CreateFromFile(file.c_str(), 12);
    CSurface* target = manager->CreateRenderTarget(8, 8, 12);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    // Null rectangles stand for the whole surfaces; both are 8x8, so no pixel is scaled and the
    // result can be compared exactly.
    EXPECT_TRUE(target->StretchFrom(nullptr, source, nullptr));
    EXPECT_EQ(Pixels(target), pixels);

    ASSERT_TRUE(Vesk3D::SetRenderTarget(target));
    Rect view{0, 0, 4, 8};
    Vesk3D::SetViewport(&view);  // the back buffer's viewport rule: (left, top, right, bottom)
    Vesk3D::Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0, nullptr);
    // This rectangle lies wholly outside the 4x8 viewport, so nothing is left after cutting and
    // the copy must report false.
    Rect beyond{100, 100, 120, 120};
    EXPECT_FALSE(target->StretchFrom(&beyond, source, nullptr));
    Vesk3D::SetRenderTarget(nullptr);
    source->Release();
    target->Release();
}

// A picture is cut into 256-pixel tiles (the last column and row keep the rest); creations from
// one file share a sheet, creations from memory do not.
TEST_F(SurfaceTest, SheetsCutPicturesIntoTiles) {
    CSheetMgr* manager = VeskSheet::GetManager();
    struct Case {
        // 640 is 2 * 256 + 128 and 480 is 256 + 224, which gives 3 columns and 2 rows. A side of
        // exactly 256 must not produce an extra empty tile, and 257 must produce a second one a
        // single pixel high.
        int width, height, columns, rows, lastWidth, lastHeight;
    } cases[] = {{640, 480, 3, 2, 128, 224}, {256, 256, 1, 1, 256, 256}, {1, 257, 1, 2, 1, 1}};
    for (const Case& c : cases) {
        std::string bytes = Bmp32(c.width, c.height, Pattern(c.width, c.height));
        CSheet* sheet = manager->CreateFromMemory(bytes.data(), uint32_t(bytes.size()), 12, 0);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->GetColumnCount(), c.columns);
        EXPECT_EQ(sheet->GetRowCount(), c.rows);
        EXPECT_EQ(sheet->GetWidth(), c.width);
        EXPECT_EQ(sheet->GetHeight(), c.height);
        const SheetTile* last = sheet->GetTile(c.rows - 1, c.columns - 1);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->width, c.lastWidth);
        EXPECT_EQ(last->height, c.lastHeight);
        EXPECT_EQ(last->left, (c.columns - 1) * 256);
        // The texture keeps the full 256 pixels even where the tile's picture part is narrower,
        // such as 128 in the first case.
        EXPECT_EQ(VeskTexture::GetWidth(last->texture), 256u);
        // Rows count from 0, so the row count itself is the first index out of range and gives
        // null.
        EXPECT_EQ(sheet->GetTile(c.rows, 0), nullptr);
        sheet->Release();
    }
    EXPECT_EQ(VeskTexture::GetManager()->GetCount(), 0);  // the tiles went with their sheets

    std::string file = Write("bg.bmp", Bmp32(3, 3, Pattern(3, 3)));
    CSheet* a = manager->CreateFromFile(file.c_str(), 12, 0);
    // The name differs from the first in letter case alone, and the same sheet must come back with
    // a second reference, hence the two releases below.
    CSheet* b = manager->CreateFromFile((dir_ / "BG.bmp").string().c_str(), 12, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetRefCount(), 2);
    EXPECT_EQ(manager->CreateFromFile((dir_ / "none.bmp").string().c_str(), 12, 0), nullptr);
    std::string junk(40, 'j');
    EXPECT_EQ(manager->CreateFromMemory(junk.data(), uint32_t(junk.size()), 12, 0), nullptr);
    b->Release();
    a->Release();
    EXPECT_EQ(manager->GetCount(), 0);

    // An image-pack entry (B, G, R, A bytes) makes a sheet, shared under "pack[entry]".
    std::vector<uint32_t> pixels = Pattern(2, 300);
    // The length is passed because the literal contains a zero byte, at which a plain conversion
    // would stop. Eight header bytes and the four of the name make 12; the resize then pads the
    // name field with zeros to 16 bytes.
    std::string bytes("PKF\0\1\2\3\4tile", 12);
    bytes.resize(24, '\0');
    // Width, height, format and byte count of the entry, here 2 * 300 * 4 = 2400 bytes.
    uint32_t fields[4] = {2, 300, 1, uint32_t(pixels.size() * 4)};
    bytes.append(reinterpret_cast<const char*>(fields), sizeof fields);
    bytes.append(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 4);
    std::string pack = Write("sheets.pkf", bytes);
    CSheet* packed = manager->CreateFromPKF(pack.c_str(), "tile", 12);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(std::string(packed->GetName()), pack + "[tile]");
    EXPECT_EQ(packed->GetRowCount(), 2);
    // The second row holds what remains of the height: 300 - 256 = 44.
    EXPECT_EQ(packed->GetTile(1, 0)->height, 44);
    EXPECT_EQ(manager->CreateFromPKF(pack.c_str(), "tile", 12), packed);
    EXPECT_EQ(manager->CreateFromPKF(pack.c_str(), "none", 12), nullptr);
    packed->Release();
    packed->Release();
    EXPECT_EQ(manager->GetCount(), 0);
}

// A sheet drawn 1:1 reproduces the picture exactly across its tile seams; scaling by 1 leaves
// the corners where the plain placement put them; its tile lines reach the log.
TEST_F(SurfaceTest, SheetsDrawTheirPictureExactly) {
    // Just over 256 both ways gives four tiles with a vertical and a horizontal seam, the last one
    // 44 by 4 pixels.
    const int w = 300, h = 260;
    std::vector<uint32_t> pixels = Pattern(w, h);
    std::string file = Write("big.bmp", Bmp32(w, h, pixels));
    // The log has to be open before the sheet is created, since the creation writes the lines
    // searched for below.
    Vesk::SetLogFileName((dir_ / "VeskLog.html").string().c_str());
    ASSERT_TRUE(Vesk::LogOpen("QuorvelD"));
    CSheet* sheet = VeskSheet::GetManager()->CreateFromFile(file.c_str(), 12, 0);
    ASSERT_NE(sheet, nullptr);
    std::string log = ReadAll(dir_ / "VeskLog.html");
    EXPECT_NE(log.find("[ 300 x 260 ] : {"), std::string::npos);
    EXPECT_NE(log.find("　SheetNo.03 : ( 256,  256) - (  44,    4)"), std::string::npos) << log;

    sheet->SetPosition(10, 5, 0xFFFFFFFFu);
    // The corner positions after plain placement, tile by tile, kept for comparison because the
    // scaled draw below places the same corners again.
    std::vector<float> placed;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            for (const VESKVERTEX2D& v : sheet->GetTile(r, c)->corners) {
                placed.push_back(v.x);
                placed.push_back(v.y);
            }
    EXPECT_EQ(placed[0], 10.0f);
    EXPECT_EQ(placed[1], 5.0f);
    Vesk3D::SetBlendMode(0);
    Vesk3D::Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0, nullptr);
    ASSERT_TRUE(Vesk3D::BeginScene());
    // At scale 1 the last two arguments, 3 and -2, must not move any corner.
    EXPECT_TRUE(sheet->DrawScale(10, 5, 1.0f, 0xFFFFFFFFu, 3, -2));
    Vesk3D::EndScene();
    std::vector<float> scaled;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            for (const VESKVERTEX2D& v : sheet->GetTile(r, c)->corners) {
                scaled.push_back(v.x);
                scaled.push_back(v.y);
            }
    // Compared without a tolerance, so even a small rounding drift in the scaled placement fails.
    EXPECT_EQ(scaled, placed);

    void* bits = nullptr;
    int pitch = 0, bw = 0, bh = 0;
    Format format = 0;
    ASSERT_TRUE(Vesk3D::LockBackBuffer(&bits, &pitch, &format, &bw, &bh));
    // Mismatches are counted and checked once, so a bad draw gives one failure instead of up to
    // 300 * 260 = 78000.
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t v;
            // The picture was drawn at (10, 5), so its pixel (0, 0) lies 5 rows and 40 bytes into
            // the back buffer.
            std::memcpy(&v, static_cast<uint8_t*>(bits) + (y + 5) * pitch + (x + 10) * 4, 4);
            wrong += v != pixels[size_t(y * w + x)];
        }
    uint32_t outside;
    // This is the pixel directly above the picture's top-left corner; it must still hold the clear
    // colour, which shows that the draw did not spill a row upwards.
    std::memcpy(&outside, static_cast<uint8_t*>(bits) + 4 * pitch + 10 * 4, 4);
    Vesk3D::UnlockBackBuffer();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(outside, 0xFF000000u);
    sheet->Release();
}

}  // namespace
