// Textures: pictures loaded at their own size and read back exactly, sharing by name, colour
// keys, bad files, locks and fills, render targets drawn to, copies, and device loss and reset.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "library/core/log.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_modules.h"
#include "library/core/vesk_sheet.h"
#include "library/core/vesk_simple.h"
#include "library/core/vesk_texture.h"
#include "platform/d3d/d3d_test_hooks.h"
#include "platform/d3dx/d3dx_save.h"
#include "tests/library/core/vesk_test_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace d3d;

// A 24-bit bottom-up BMP of the pixels (alpha dropped); the header can claim another size.
std::string Bmp24(int width, int height, const std::vector<uint32_t>& argb, int claimWidth = 0,
                  int claimHeight = 0) {
    int rowBytes = (width * 3 + 3) & ~3;
    std::string out(54, '\0');
    auto put32 = [&out](size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
    auto put16 = [&out](size_t at, uint16_t v) { std::memcpy(&out[at], &v, 2); };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, uint32_t(54 + rowBytes * height));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(claimWidth ? claimWidth : width));
    put32(22, uint32_t(claimHeight ? claimHeight : height));
    put16(26, 1);
    put16(28, 24);
    put32(34, uint32_t(rowBytes * height));
    for (int y = height - 1; y >= 0; --y) {
        std::string row(size_t(rowBytes), '\0');
        for (int x = 0; x < width; ++x) {
            uint32_t p = argb[size_t(y * width + x)];
            row[size_t(x * 3)] = char(p & 0xFF);
            row[size_t(x * 3 + 1)] = char((p >> 8) & 0xFF);
            row[size_t(x * 3 + 2)] = char((p >> 16) & 0xFF);
        }
        out += row;
    }
    return out;
}

// A picture whose every pixel differs, opaque.
std::vector<uint32_t> Pattern(int width, int height) {
    std::vector<uint32_t> p;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.push_back(0xFF000000u | uint32_t(x * 40 + 3) << 16 | uint32_t(y * 50 + 7) << 8 |
                        uint32_t((x * 13 + y * 29) & 0xFF));
    return p;
}

// An image pack of one entry of B, G, R, A bytes (format 1).
std::string Pack(const std::string& entry, int width, int height,
                 const std::vector<uint32_t>& argb) {
    std::string out("PKF\0\1\2\3\4", 8);
    std::string name = entry;
    name.resize(16, '\0');
    out += name;
    uint32_t fields[4] = {uint32_t(width), uint32_t(height), 1, uint32_t(argb.size() * 4)};
    out.append(reinterpret_cast<const char*>(fields), sizeof fields);
    out.append(reinterpret_cast<const char*>(argb.data()), argb.size() * 4);
    return out;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class TextureTest : public VeskWindowTest {
  protected:
    void SetUp() override {
        VeskWindowTest::SetUp();
        ResetTestHooks();
        win::test::AnswerMessageBoxes(0);
        dir_ = fs::temp_directory_path() /
               ("qv_texture_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ASSERT_TRUE(Vesk3D::Initialize());
        ASSERT_TRUE(Vesk3D::Start(window_, true));
        ASSERT_TRUE(VeskModules::Initialize());
    }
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
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // Opens the library log into the test's folder; LogText reads what it holds so far.
    void OpenLog() {
        Vesk::SetLogFileName((dir_ / "VeskLog.html").string().c_str());
        ASSERT_TRUE(Vesk::LogOpen("QuorvelD"));
        logStart_ = ReadAll(dir_ / "VeskLog.html").size();
    }
    std::string LogText() { return ReadAll(dir_ / "VeskLog.html").substr(logStart_); }

    // The texture's pixels, row by row, as a whole-texture lock gives them.
    static std::vector<uint32_t> Pixels(VTEXTURE texture) {
        void* bits = nullptr;
        int32_t pitch = 0, width = 0, height = 0;
        Format format = 0;
        std::vector<uint32_t> out;
        EXPECT_TRUE(VeskTexture::Lock(texture, &bits, &pitch, &format, &width, &height, nullptr));
        if (!bits) return out;
        EXPECT_EQ(format, FMT_A8R8G8B8);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                uint32_t v;
                std::memcpy(&v, static_cast<uint8_t*>(bits) + y * pitch + x * 4, 4);
                out.push_back(v);
            }
        VeskTexture::Unlock(texture, false);
        return out;
    }

    fs::path dir_;
    size_t logStart_ = 0;
};

// A BMP (hand-written, rows padded) and a PNG with alpha (written by the image writer) come back
// pixel for pixel in textures of exactly their own size.
TEST_F(TextureTest, PicturesLoadAtTheirOwnSizeAndReadBackExactly) {
    const int w = 5, h = 3;
    std::vector<uint32_t> pixels = Pattern(w, h);
    std::string bmp = Write("pattern.bmp", Bmp24(w, h, pixels));

    std::vector<uint32_t> withAlpha = pixels;
    withAlpha[1] = 0x80102030u;
    withAlpha[7] = 0x00000000u;
    Surface* surface = nullptr;
    ASSERT_EQ(Vesk3D::GetDevice()->CreateOffscreenPlainSurface(w, h, FMT_A8R8G8B8, POOL_SYSTEMMEM,
                                                               &surface, nullptr),
              D3D_OK);
    LockedRect lr;
    ASSERT_EQ(surface->LockRect(&lr, nullptr, 0), D3D_OK);
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, &withAlpha[size_t(y * w)],
                    size_t(w) * 4);
    surface->UnlockRect();
    std::string png = (dir_ / "pattern.png").string();
    ASSERT_EQ(d3dx::SaveSurfaceToFile(png.c_str(), d3dx::IFF_PNG, surface, nullptr, nullptr),
              D3D_OK);
    surface->Release();

    struct Case {
        std::string file;
        std::vector<uint32_t> expected;
    } cases[] = {{bmp, pixels}, {png, withAlpha}};
    for (const Case& c : cases) {
        VTEXTURE texture = VeskTexture::CreateFromFile(c.file.c_str(), 12, 0);
        ASSERT_NE(texture, nullptr) << c.file;
        EXPECT_EQ(VeskTexture::GetWidth(texture), uint32_t(w));
        EXPECT_EQ(VeskTexture::GetHeight(texture), uint32_t(h));
        EXPECT_EQ(VeskTexture::GetImageWidth(texture), uint32_t(w));
        EXPECT_EQ(VeskTexture::GetImageHeight(texture), uint32_t(h));
        EXPECT_EQ(Pixels(texture), c.expected) << c.file;
        EXPECT_FLOAT_EQ(VeskTexture::PixelToTexelU(texture, 1.0f), 0.2f);
        EXPECT_FLOAT_EQ(VeskTexture::PixelToTexelV(texture, 3.0f), 1.0f);
        EXPECT_STREQ(texture->GetName(), c.file.c_str());
        VeskTexture::Release(texture);
    }
    EXPECT_EQ(VeskTexture::GetManager()->GetCount(), 0);
}

// Empty textures and render targets are allocated at exactly the size asked for.
TEST_F(TextureTest, RequestedSizesAreAllocatedUnchanged) {
    struct Case {
        uint32_t width, height;
    } cases[] = {{1, 1}, {640, 480}, {1025, 3}};
    for (const Case& c : cases) {
        for (bool target : {false, true}) {
            VTEXTURE t = target ? VeskTexture::CreateRenderTarget(c.width, c.height, 12)
                                : VeskTexture::Create(c.width, c.height, 12);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(VeskTexture::GetWidth(t), c.width);
            EXPECT_EQ(VeskTexture::GetHeight(t), c.height);
            int32_t width = 0, height = 0;
            ASSERT_TRUE(VeskTexture::Lock(t, nullptr, nullptr, nullptr, &width, &height, nullptr));
            VeskTexture::Unlock(t, false);
            EXPECT_EQ(width, int32_t(c.width));
            EXPECT_EQ(height, int32_t(c.height));
            char expected[64];
            std::snprintf(expected, sizeof expected, "%s [%ux%u] A8R8G8B8",
                          target ? "RENDER_TARGET" : "OFFSCREEN", c.width, c.height);
            EXPECT_STREQ(t->GetName(), expected);
            VeskTexture::Release(t);
        }
    }
    EXPECT_EQ(VeskTexture::GetWidth(nullptr), 0u);
    EXPECT_EQ(VeskTexture::GetImageHeight(nullptr), 0u);
    EXPECT_EQ(VeskTexture::PixelToTexelU(nullptr, 3.0f), 0.0f);
}

// Two creations of the same file, named in different ASCII case, share one texture; a memory
// creation never shares.
TEST_F(TextureTest, FileTexturesAreSharedByNameAndReleasedByTheLastHolder) {
    std::string file = Write("bg.bmp", Bmp24(2, 2, Pattern(2, 2)));
    std::string upper = (dir_ / "BG.BMP").string();
    VTEXTURE first = VeskTexture::CreateFromFile(file.c_str(), 12, 0);
    VTEXTURE second = VeskTexture::CreateFromFile(upper.c_str(), 12, 0xFF000000u);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->GetRefCount(), 2);
    EXPECT_EQ(VeskTexture::GetManager()->GetCount(), 1);
    VeskTexture::Release(second);
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(Pixels(first), Pattern(2, 2));  // still alive and whole

    std::string bytes = Bmp24(2, 2, Pattern(2, 2));
    CTexture* fromMemory =
        VeskTexture::CreateFromMemory(bytes.data(), uint32_t(bytes.size()), 12, 0);
    ASSERT_NE(fromMemory, nullptr);
    EXPECT_NE(fromMemory, first);
    EXPECT_STREQ(fromMemory->GetName(), "");
    EXPECT_EQ(VeskTexture::GetManager()->GetCount(), 2);
    VeskTexture::Release(fromMemory);
    VeskTexture::Release(first);
    EXPECT_EQ(VeskTexture::GetManager()->GetCount(), 0);
}

// A colour key compares the colour only, so opaque pictures and black can be keyed; 0 keys
// nothing. Keyed pixels become transparent black.
TEST_F(TextureTest, ColourKeysMatchTheColourOnly) {
    std::vector<uint32_t> pixels = {0xFFFF00FFu, 0xFF000000u, 0xFF102030u, 0xFFFF00FFu};
    std::string bytes = Bmp24(2, 2, pixels);
    struct Case {
        uint32_t key;
        std::vector<uint32_t> expected;
    } cases[] = {
        {0, pixels},
        {0xFFFF00FFu, {0, 0xFF000000u, 0xFF102030u, 0}},
        {0x00FF00FFu, {0, 0xFF000000u, 0xFF102030u, 0}},
        {0xFF000000u, {0xFFFF00FFu, 0, 0xFF102030u, 0xFFFF00FFu}},
    };
    for (const Case& c : cases) {
        VTEXTURE t = VeskTexture::CreateFromMemory(bytes.data(), uint32_t(bytes.size()), 12, c.key);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(Pixels(t), c.expected) << std::hex << c.key;
        VeskTexture::Release(t);
    }
}

// A missing file gives null without a log line; a truncated, a corrupt and a file whose header
// claims a gigantic picture give null with the failure in the log, and leave nothing listed.
TEST_F(TextureTest, BadFilesGiveNullAndTheirLogLines) {
    OpenLog();
    EXPECT_EQ(VeskTexture::CreateFromFile((dir_ / "missing.png").string().c_str(), 12, 0), nullptr);
    EXPECT_EQ(LogText(), "");

    std::string good = Bmp24(4, 4, Pattern(4, 4));
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"truncated.bmp", good.substr(0, 70)},
        {"corrupt.bmp", std::string(64, 'x')},
        {"empty.bmp", ""},
        {"huge.bmp", Bmp24(4, 4, Pattern(4, 4), 200000, 200000)},
    };
    for (const Case& c : cases) {
        std::string file = Write(c.name, c.bytes);
        logStart_ = ReadAll(dir_ / "VeskLog.html").size();
        EXPECT_EQ(VeskTexture::CreateFromFile(file.c_str(), 12, 0), nullptr) << c.name;
        std::string log = LogText();
        EXPECT_NE(log.find("CTexture::CreateFromFile"), std::string::npos) << c.name;
        EXPECT_NE(log.find("Failed!"), std::string::npos) << c.name;
        bool header = log.find("画像データの展開に失敗") != std::string::npos;
        bool decode = log.find("画像の読み込みに失敗しました") != std::string::npos;
        EXPECT_TRUE(header || decode) << c.name << ": " << log;
        EXPECT_EQ(VeskTexture::GetManager()->GetCount(), 0) << c.name;
    }
    std::string bytes = std::string(10, 'x');
    EXPECT_EQ(VeskTexture::CreateFromMemory(bytes.data(), uint32_t(bytes.size()), 12, 0), nullptr);
    EXPECT_EQ(VeskTexture::CreateFromMemory(nullptr, 0, 12, 0), nullptr);
}

// What the creations and a refused lock write to the library log.
TEST_F(TextureTest, CreationsWriteTheirLogLines) {
    OpenLog();
    std::string file = Write("p.bmp", Bmp24(3, 2, Pattern(3, 2)));
    struct Case {
        const char* what;
        std::function<VTEXTURE()> create;
        std::vector<std::string> lines;
    } cases[] = {
        {"plain",
         [] { return VeskTexture::Create(3, 2, 12); },
         {"CTexture::Create", " : SIZE [ 3 x 2 ] FORMAT [ A8R8G8B8 ] : "}},
        {"target",
         [] { return VeskTexture::CreateRenderTarget(3, 2, 12); },
         {"CTexture::CreateRenderTarget", " : SIZE [ 3 x 2 ] FORMAT [ A8R8G8B8 ] : ", "Success!"}},
        {"file",
         [&file] { return VeskTexture::CreateFromFile(file.c_str(), 12, 0); },
         {"CTexture::CreateFromFile", " : [ " + file + " ] : ",
          "SIZE [ 3 x 2 ] FORMAT [ A8R8G8B8 ] MIPMAP [ 1 ] : ", "Success!"}},
        {"beyond the device's limit: halved until it fits",
         [] { return VeskTexture::Create(100000, 2, 12); },
         {"CTexture::Create", " : SIZE [ 3125 x 2 ] FORMAT [ A8R8G8B8 ] : "}},
        {"empty",
         [] { return VeskTexture::Create(0, 2, 12); },
         {"CTexture::Create", " テクスチャの生成に失敗しました [ 0 x 2 ] [ "}},
    };
    for (const Case& c : cases) {
        logStart_ = ReadAll(dir_ / "VeskLog.html").size();
        VTEXTURE t = c.create();
        std::string log = LogText();
        size_t at = 0;
        for (const std::string& line : c.lines) {
            at = log.find(line, at);
            EXPECT_NE(at, std::string::npos) << c.what << ": " << line << " in " << log;
        }
        if (!t) continue;
        ASSERT_TRUE(VeskTexture::Lock(t, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
        logStart_ = ReadAll(dir_ / "VeskLog.html").size();
        EXPECT_FALSE(VeskTexture::Lock(t, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
        EXPECT_NE(LogText().find("テクスチャは既にロックされています"), std::string::npos);
        VeskTexture::Unlock(t, false);
        VeskTexture::Release(t);
    }
}

// A second lock fails and leaves the first in force and the out values untouched; fills write
// the format's word across every row.
TEST_F(TextureTest, LocksAlternateAndFillsWriteTheFormatsWord) {
    VTEXTURE t = VeskTexture::Create(3, 2, 12);
    ASSERT_NE(t, nullptr);
    void* bits = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(VeskTexture::Lock(t, &bits, &pitch, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(pitch, 12);
    void* again = reinterpret_cast<void*>(1);
    EXPECT_FALSE(VeskTexture::Lock(t, &again, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(again, reinterpret_cast<void*>(1));
    EXPECT_TRUE(t->IsLocked());
    VeskTexture::Unlock(t, true);
    EXPECT_FALSE(t->IsLocked());
    VeskTexture::ColorFill(t, 0x80FF4020u);
    EXPECT_EQ(Pixels(t), std::vector<uint32_t>(6, 0x80FF4020u));
    VeskTexture::Release(t);

    CTexture* rgb565 = VeskTexture::GetManager()->CreateEx(4, 2, 1, 0, FMT_R5G6B5, POOL_MANAGED);
    ASSERT_NE(rgb565, nullptr);
    EXPECT_STREQ(rgb565->GetName(), "OFFSCREEN_EX [4x2] R5G6B5");
    rgb565->ColorFill(0xFFFF0000u);
    ASSERT_TRUE(rgb565->Lock(nullptr, &bits, &pitch, nullptr, nullptr, nullptr));
    for (int i = 0; i < 4; ++i) {
        uint32_t word;
        std::memcpy(&word, static_cast<uint8_t*>(bits) + i * 4, 4);
        EXPECT_EQ(word, 0xF800F800u);
    }
    rgb565->Unlock();
    VeskTexture::Release(rgb565);
    VeskTexture::ColorFill(nullptr, 0);
    EXPECT_FALSE(VeskTexture::Lock(nullptr, &bits, nullptr, nullptr, nullptr, nullptr, nullptr));
}

// A picture drawn 1:1 into a render-target texture reproduces its pixels exactly; a copy of the
// target holds the same pixels.
TEST_F(TextureTest, OneToOneDrawIntoARenderTargetIsExact) {
    const int w = 7, h = 5;
    std::vector<uint32_t> pixels = Pattern(w, h);
    std::string file = Write("pattern.bmp", Bmp24(w, h, pixels));
    VTEXTURE picture = VeskTexture::CreateFromFile(file.c_str(), 12, 0);
    VTEXTURE target = VeskTexture::CreateRenderTarget(w, h, 12);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(target, nullptr);
    // The device's start-up states: bilinear filtering with no texel offset.
    EXPECT_EQ(VeskTexture::GetTexelOffset(), 0.0f);
    ASSERT_TRUE(Vesk3D::SetRenderTarget(target));
    ASSERT_TRUE(Vesk3D::Clear(CLEAR_TARGET, 0, 1.0f, 0, nullptr));
    Vesk3D::SetBlendMode(0);
    ASSERT_TRUE(Vesk3D::BeginScene());
    VESKRECT dst{0, 0, float(w), float(h)}, src{0, 0, float(w), float(h)};
    EXPECT_TRUE(VeskTexture::Draw(picture, &dst, &src, 0xFFFFFFFFu));
    Vesk3D::EndScene();
    EXPECT_EQ(Pixels(target), pixels);

    CTexture* copy = VeskTexture::GetManager()->CreateCopy(target);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetKind(), CTexture::kRenderTarget);
    EXPECT_EQ(Pixels(copy), pixels);
    EXPECT_EQ(VeskTexture::GetManager()->CreateCopy(picture), nullptr);  // not a render target
    Vesk3D::SetRenderTarget(nullptr);
    VeskTexture::Release(copy);
    VeskTexture::Release(target);
    VeskTexture::Release(picture);

    // Switching filtering sets the texel offset that the quads add.
    for (bool filter : {true, false}) {
        Vesk3D::EnableFilter(filter);
        EXPECT_EQ(VeskTexture::GetTexelOffset(), filter ? 0.5f : 0.0f);
    }
}

// The texture-object forms of the device module's binders. A render-target texture becomes the
// target with a viewport of its own size; a plain one is refused and changes nothing; none goes
// back to the back buffer. A texture binds its Direct3D texture to stages 0 to 3 only; none
// unbinds.
TEST_F(TextureTest, TextureObjectsAsTargetsAndStageTextures) {
    VTEXTURE target = VeskTexture::CreateRenderTarget(8, 4, 12);
    VTEXTURE plain = VeskTexture::Create(16, 16, 12);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(plain, nullptr);
    Device* dev = Vesk3D::GetDevice();
    auto current = [dev] {
        Surface* s = nullptr;
        dev->GetRenderTarget(0, &s);
        if (s) s->Release();
        return s;
    };
    auto viewport = [dev] {
        Viewport vp;
        dev->GetViewport(&vp);
        return std::vector<uint32_t>{vp.X, vp.Y, vp.Width, vp.Height};
    };
    Surface* level = nullptr;
    ASSERT_TRUE(target->GetSurface(&level));
    level->Release();
    Surface* backBuffer = current();

    ASSERT_TRUE(Vesk3D::SetRenderTarget(target));
    EXPECT_EQ(current(), level);
    EXPECT_EQ(viewport(), (std::vector<uint32_t>{0, 0, 8, 4}));
    EXPECT_FALSE(Vesk3D::SetRenderTarget(plain));
    EXPECT_EQ(current(), level);
    EXPECT_EQ(viewport(), (std::vector<uint32_t>{0, 0, 8, 4}));
    ASSERT_TRUE(Vesk3D::SetRenderTarget(nullptr));
    EXPECT_EQ(current(), backBuffer);
    EXPECT_EQ(viewport(), (std::vector<uint32_t>{0, 0, 640, 480}));

    auto bound = [dev](uint32_t stage) {
        BaseTexture* b = nullptr;
        dev->GetTexture(stage, &b);
        if (b) b->Release();
        return b;
    };
    for (uint32_t stage = 0; stage < 5; ++stage) Vesk3D::SetTexture(stage, plain);
    for (uint32_t stage = 0; stage < 4; ++stage) EXPECT_EQ(bound(stage), plain->GetTexturePtr());
    EXPECT_EQ(bound(4), nullptr);
    Vesk3D::SetTexture(2, target);
    EXPECT_EQ(bound(2), target->GetTexturePtr());
    Vesk3D::SetTexture(2, nullptr);
    Vesk3D::SetTexture(3, static_cast<CTexture*>(nullptr));
    EXPECT_EQ(bound(2), nullptr);
    EXPECT_EQ(bound(3), nullptr);
    EXPECT_EQ(bound(1), plain->GetTexturePtr());
    for (uint32_t stage = 0; stage < 4; ++stage) Vesk3D::SetTexture(stage, nullptr);
    VeskTexture::Release(plain);
    VeskTexture::Release(target);
}

// A stretching copy between render targets, with image coordinates, and a render target saved
// to a file that loads back as the same picture.
TEST_F(TextureTest, StretchingCopiesAndSavedTargets) {
    VTEXTURE source = VeskTexture::CreateRenderTarget(4, 4, 12);
    VTEXTURE target = VeskTexture::CreateRenderTarget(4, 4, 12);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(Vesk3D::SetRenderTarget(source));
    Rect left{0, 0, 2, 4};
    Vesk3D::Clear(CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0, nullptr);
    Vesk3D::Clear(CLEAR_TARGET, 0xFFFF0000u, 1.0f, 0, &left);
    ASSERT_TRUE(Vesk3D::SetRenderTarget(target));
    Vesk3D::Clear(CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0, nullptr);
    Vesk3D::SetRenderTarget(nullptr);

    Rect dst{2, 0, 4, 4}, src{0, 0, 2, 4};
    EXPECT_TRUE(target->StretchFrom(&dst, source, &src, true));
    std::vector<uint32_t> expected;
    for (int y = 0; y < 4; ++y)
        for (uint32_t v : {0xFF00FF00u, 0xFF00FF00u, 0xFFFF0000u, 0xFFFF0000u})
            expected.push_back(v);
    EXPECT_EQ(Pixels(target), expected);
    VTEXTURE plain = VeskTexture::Create(4, 4, 12);
    EXPECT_FALSE(target->StretchFrom(nullptr, plain, nullptr, false));  // not in device memory

    std::string file = (dir_ / "saved.bmp").string();
    ASSERT_TRUE(target->SaveToFile(file.c_str(), d3dx::IFF_BMP));
    VTEXTURE loaded = VeskTexture::CreateFromFile(file.c_str(), 12, 0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Pixels(loaded), expected);
    for (VTEXTURE t : {source, target, plain, loaded}) VeskTexture::Release(t);
}

// An image-pack entry becomes a texture of its own size with its exact pixels, shared under
// "pack[entry]"; a missing entry or pack gives null.
TEST_F(TextureTest, PackEntriesLoadExactlyAndAreShared) {
    std::vector<uint32_t> pixels = Pattern(3, 2);
    pixels[4] = 0x40112233u;
    std::string pack = Write("images.pkf", Pack("face", 3, 2, pixels));
    VTEXTURE t = VeskTexture::CreateFromPKF(pack.c_str(), "face", 12);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::string(t->GetName()), pack + "[face]");
    EXPECT_EQ(VeskTexture::GetWidth(t), 3u);
    EXPECT_EQ(Pixels(t), pixels);
    EXPECT_EQ(VeskTexture::CreateFromPKF(pack.c_str(), "FACE", 12), t);
    EXPECT_EQ(t->GetRefCount(), 2);

    OpenLog();
    EXPECT_EQ(VeskTexture::CreateFromPKF(pack.c_str(), "other", 12), nullptr);
    std::string log = LogText();
    EXPECT_NE(log.find("CTexture::CreateFromPKF"), std::string::npos);
    EXPECT_NE(log.find("ファイルの読み込みに失敗しました [ Can't Load PKF File ]"),
              std::string::npos)
        << log;
    EXPECT_EQ(VeskTexture::CreateFromPKF((dir_ / "none.pkf").string().c_str(), "face", 12),
              nullptr);
    EXPECT_EQ(VeskTexture::CreateFromPKF(pack.c_str(), nullptr, 12), nullptr);
    VeskTexture::Release(t);
    VeskTexture::Release(t);
    EXPECT_EQ(VeskTexture::GetManager()->GetCount(), 0);
}

// Across a device loss and reset every texture keeps its pixels: a managed one as it is, a
// render-target texture built again with the pixels drawn on it, still the current target, and
// it can be drawn to; a copy becomes a render target. The reset itself succeeds, so nothing kept
// a default-pool resource alive.
TEST_F(TextureTest, DeviceResetKeepsEveryTexturesPixels) {
    std::vector<uint32_t> pixels = Pattern(4, 3);
    std::string file = Write("p.bmp", Bmp24(4, 3, pixels));
    VTEXTURE picture = VeskTexture::CreateFromFile(file.c_str(), 12, 0);
    VTEXTURE target = VeskTexture::CreateRenderTarget(4, 3, 12);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(Vesk3D::SetRenderTarget(target));
    ASSERT_TRUE(Vesk3D::Clear(CLEAR_TARGET, 0xFF112233u, 1.0f, 0, nullptr));
    CTexture* copy = VeskTexture::GetManager()->CreateCopy(target);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->SetRenderTarget());
    Vesk3D::SetTexture(0, picture);

    Device* dev = Vesk3D::GetDevice();
    Surface* before = nullptr;  // held, so that the rebuilt texture cannot reuse its address
    ASSERT_TRUE(target->GetSurface(&before));
    ForceDeviceLoss(dev);
    Vesk3D::Present();
    ASSERT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    EXPECT_TRUE(win::test::MessageBoxes().empty());
    Surface* after = nullptr;
    ASSERT_TRUE(target->GetSurface(&after));
    EXPECT_NE(after, before);
    after->Release();
    before->Release();

    EXPECT_EQ(Pixels(picture), pixels);
    EXPECT_EQ(Pixels(target), std::vector<uint32_t>(12, 0xFF112233u));
    Surface* current = nullptr;
    Surface* level = nullptr;
    dev->GetRenderTarget(0, &current);
    ASSERT_TRUE(target->GetSurface(&level));
    EXPECT_EQ(current, level);
    current->Release();
    level->Release();
    ASSERT_TRUE(Vesk3D::Clear(CLEAR_TARGET, 0xFF445566u, 1.0f, 0, nullptr));
    EXPECT_EQ(Pixels(target), std::vector<uint32_t>(12, 0xFF445566u));
    EXPECT_TRUE(copy->SetRenderTarget());
    Vesk3D::SetRenderTarget(nullptr);

    // Textures bound through the texture object follow its current Direct3D texture.
    Vesk3D::SetTexture(1, target);
    BaseTexture* bound = nullptr;
    dev->GetTexture(1, &bound);
    EXPECT_EQ(bound, target->GetTexturePtr());
    bound->Release();
    EXPECT_EQ(target->SetTexture(1, nullptr), D3D_OK);
    EXPECT_EQ(target->SetTexture(2, picture), D3D_OK);
    dev->GetTexture(2, &bound);
    EXPECT_EQ(bound, picture->GetTexturePtr());
    bound->Release();

    VeskTexture::Release(copy);
    VeskTexture::Release(target);
    VeskTexture::Release(picture);
}

// Textures and sheets draw through the library's shared quad buffer: while it is missing (after
// a device loss, or a reset that could not create it again) their quads are dropped and the draw
// reports false; once the buffer is back they draw exactly again.
TEST_F(TextureTest, QuadsAreDroppedWhileTheSharedBufferIsMissing) {
    const int w = 4, h = 3;
    std::vector<uint32_t> pixels = Pattern(w, h);
    std::string file = Write("q.bmp", Bmp24(w, h, pixels));
    VTEXTURE picture = VeskTexture::CreateFromFile(file.c_str(), 12, 0);
    CSheet* sheet = VeskSheet::GetManager()->CreateFromFile(file.c_str(), 12, 0);
    VTEXTURE target = VeskTexture::CreateRenderTarget(w, h, 12);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(target, nullptr);
    Vesk3D::SetBlendMode(0);
    const VESKRECT rect{0, 0, float(w), float(h)};
    const std::function<bool()> draws[] = {
        [&] { return VeskTexture::Draw(picture, &rect, &rect, 0xFFFFFFFFu); },
        [&] { return sheet->Draw(0, 0, 0xFFFFFFFFu); },
    };
    const std::vector<uint32_t> cleared(size_t(w * h), 0xFF000000u);
    for (size_t i = 0; i < std::size(draws); ++i) {
        SCOPED_TRACE(i);
        for (bool buffer : {false, true}) {
            if (buffer)
                VeskSimple::OnResetDevice();
            else
                VeskSimple::Finalize();
            ASSERT_TRUE(Vesk3D::SetRenderTarget(target));
            ASSERT_TRUE(Vesk3D::Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0, nullptr));
            ASSERT_TRUE(Vesk3D::BeginScene());
            EXPECT_EQ(draws[i](), buffer);
            Vesk3D::EndScene();
            EXPECT_EQ(Pixels(target), buffer ? pixels : cleared);
        }
    }
    Vesk3D::SetRenderTarget(nullptr);
    sheet->Release();
    VeskTexture::Release(target);
    VeskTexture::Release(picture);
}

}  // namespace
