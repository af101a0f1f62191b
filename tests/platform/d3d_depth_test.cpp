// The device's 3D paths: depth surfaces and the depth test, clipping at the near plane,
// perspective-correct texturing, fog and the alpha test, each against pictures the test works
// out on its own (rays cast through pixel centres, colours mixed by hand).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "d3d_test_util.h"

namespace d3dtest {
namespace {

// A vertex in space with a colour and one coordinate pair.
struct Vertex3D {
    float x, y, z;
    uint32_t diffuse;
    float u, v;
};
constexpr uint32_t kFvf3D = FVF_XYZ | FVF_DIFFUSE | FvfTex(1);

constexpr int kWidth = 64, kHeight = 48;  // DeviceTest's back buffer

// The camera of these tests: at the origin looking along +z, y up, a vertical field of view of
// 90 degrees (1 / tan(fov / 2) = 1) at the target's aspect, near and far planes zn and zf.
struct Camera {
    float zn = 0.5f, zf = 100.0f;
    float xs = float(kHeight) / float(kWidth), ys = 1.0f;
    std::vector<float> Projection() const {
        float q = zf / (zf - zn);
        return {xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, 1, 0, 0, -zn * q, 0};
    }
    // The direction of the ray through the centre of pixel (x, y) (pixel centres lie at
    // integer screen positions), with z = 1.
    void Ray(int x, int y, double* d) const {
        double nx = 2.0 * x / kWidth - 1.0, ny = 1.0 - 2.0 * y / kHeight;
        d[0] = nx / xs;
        d[1] = ny / ys;
        d[2] = 1.0;
    }
};

// Where the ray t * d (t > 0) meets triangle abc: distance t along d and the weights of b and c,
// or nothing.
struct Hit {
    double t, u, v;
};
std::optional<Hit> RayTriangle(const double* d, const Vertex3D& a, const Vertex3D& b,
                               const Vertex3D& c) {
    double e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
    double p[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2],
                   d[0] * e2[1] - d[1] * e2[0]};
    double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    if (std::fabs(det) < 1e-12) return std::nullopt;
    double s[3] = {-a.x, -a.y, -a.z};
    double u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det;
    double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2],
                   s[0] * e1[1] - s[1] * e1[0]};
    double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
    double t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
    return Hit{t, u, v};
}

class Device3DTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_EQ(dev_->CreateDepthStencilSurface(kW, kH, FMT_D24X8, 0, 0, true, &depth_, nullptr),
                  D3D_OK);
        ASSERT_EQ(dev_->SetDepthStencilSurface(depth_), D3D_OK);
        dev_->SetRenderState(RS_ZENABLE, ZB_TRUE);
        dev_->SetRenderState(RS_ZWRITEENABLE, 1);
        dev_->SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
        std::vector<float> projection = camera_.Projection();
        dev_->SetTransform(TS_PROJECTION, projection.data());
        dev_->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, kBackground, 1.0f, 0);
    }
    void TearDown() override {
        if (dev_) dev_->SetDepthStencilSurface(nullptr);
        if (depth_) depth_->Release();
        DeviceTest::TearDown();
    }

    void DrawTriangles(const std::vector<Vertex3D>& v) {
        dev_->SetFVF(kFvf3D);
        ASSERT_EQ(dev_->DrawPrimitiveUP(PT_TRIANGLELIST, uint32_t(v.size() / 3), v.data(),
                                        sizeof(Vertex3D)),
                  D3D_OK);
    }
    // Two triangles of the quad a b c d (in order round it).
    static void AddQuad(std::vector<Vertex3D>* out, const Vertex3D& a, const Vertex3D& b,
                        const Vertex3D& c, const Vertex3D& d) {
        for (const Vertex3D& v : {a, b, c, a, c, d}) out->push_back(v);
    }

    // Compares every pixel whose expected colour the function gives (nothing: too close to an
    // edge or a texel boundary to call); returns the number compared.
    int ComparePicture(const std::function<std::optional<uint32_t>(int, int)>& expected) {
        int compared = 0, wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                std::optional<uint32_t> want = expected(x, y);
                if (!want) continue;
                ++compared;
                uint32_t got = Pixel(x, y);
                if (got != *want && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got
                                  << " wanted " << *want;
            }
        EXPECT_EQ(wrong, 0);
        return compared;
    }

    static constexpr uint32_t kBackground = 0xFF102030;
    Camera camera_;
    Surface* depth_ = nullptr;
};

// ---- depth surfaces -------------------------------------------------------------------------

TEST_F(DeviceTest, DepthSurfacesAndClearsFollowTheirFormats) {
    struct Case {
        Format format;
        HRESULT create;
        bool stencil;
    } cases[] = {
        {FMT_D16, D3D_OK, false},
        {FMT_D24X8, D3D_OK, false},
        {FMT_D24S8, D3D_OK, true},
        {FMT_D32, D3D_OK, false},
        {FMT_A8R8G8B8, D3DERR_INVALIDCALL, false},
        {FMT_D16_LOCKABLE, D3DERR_INVALIDCALL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(d3d_->CheckDeviceFormat(0, DEVTYPE_HAL, FMT_X8R8G8B8, USAGE_DEPTHSTENCIL,
                                          RTYPE_SURFACE, c.format),
                  c.create == D3D_OK ? D3D_OK : D3DERR_NOTAVAILABLE);
        Surface* s = nullptr;
        ASSERT_EQ(dev_->CreateDepthStencilSurface(kW, kH, c.format, 0, 0, true, &s, nullptr),
                  c.create);
        if (!s) continue;
        LockedRect lr;
        EXPECT_EQ(s->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);
        ASSERT_EQ(dev_->SetDepthStencilSurface(s), D3D_OK);
        Surface* got = nullptr;
        ASSERT_EQ(dev_->GetDepthStencilSurface(&got), D3D_OK);
        EXPECT_EQ(got, s);
        got->Release();
        EXPECT_EQ(dev_->Clear(0, nullptr, CLEAR_ZBUFFER, 0, 0.5f, 0), D3D_OK);
        EXPECT_EQ(dev_->Clear(0, nullptr, CLEAR_STENCIL, 0, 0.5f, 0),
                  c.stencil ? D3D_OK : D3DERR_INVALIDCALL);
        // The device holds a reference: a Reset is refused until the surface is unbound too.
        PresentParameters pp;
        pp.BackBufferWidth = kW;
        pp.BackBufferHeight = kH;
        pp.BackBufferFormat = FMT_X8R8G8B8;
        EXPECT_EQ(dev_->SetDepthStencilSurface(nullptr), D3D_OK);
        EXPECT_EQ(dev_->Reset(&pp), D3DERR_INVALIDCALL);
        EXPECT_EQ(s->Release(), 0u);
        EXPECT_EQ(dev_->Reset(&pp), D3D_OK);
    }
    // Without a depth surface only the target can be cleared; a render target is no depth
    // surface.
    Surface* none = nullptr;
    EXPECT_EQ(dev_->GetDepthStencilSurface(&none), D3DERR_NOTFOUND);
    EXPECT_EQ(dev_->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0, 1.0f, 0),
              D3DERR_INVALIDCALL);
    Surface* target = nullptr;
    ASSERT_EQ(dev_->CreateRenderTarget(4, 4, FMT_X8R8G8B8, 0, 0, false, &target, nullptr), D3D_OK);
    EXPECT_EQ(dev_->SetDepthStencilSurface(target), D3DERR_INVALIDCALL);
    target->Release();
}

// A device made with its own depth surface starts with depth testing on and keeps the surface
// across a Reset.
TEST_F(DeviceTest, AutomaticDepthSurfaceComesWithTheDevice) {
    PresentParameters pp;
    pp.BackBufferWidth = kW;
    pp.BackBufferHeight = kH;
    pp.BackBufferFormat = FMT_X8R8G8B8;
    pp.EnableAutoDepthStencil = true;
    pp.AutoDepthStencilFormat = FMT_D16;
    Device* d = nullptr;
    ASSERT_EQ(
        d3d_->CreateDevice(0, DEVTYPE_HAL, window_, CREATE_SOFTWARE_VERTEXPROCESSING, &pp, &d),
        D3D_OK);
    uint32_t z = 0;
    d->GetRenderState(RS_ZENABLE, &z);
    EXPECT_EQ(z, ZB_TRUE);
    EXPECT_EQ(d->Clear(0, nullptr, CLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    EXPECT_EQ(d->Reset(&pp), D3D_OK);
    Surface* s = nullptr;
    ASSERT_EQ(d->GetDepthStencilSurface(&s), D3D_OK);
    s->Release();
    EXPECT_EQ(d->Release(), 0u);
    pp.AutoDepthStencilFormat = FMT_X8R8G8B8;
    EXPECT_EQ(
        d3d_->CreateDevice(0, DEVTYPE_HAL, window_, CREATE_SOFTWARE_VERTEXPROCESSING, &pp, &d),
        D3DERR_INVALIDCALL);
}

// ---- the depth test -------------------------------------------------------------------------

// A quad at depth z drawn over one at depth 0.5: which of the two each comparison keeps, and
// whether the second quad's depth was written (a third quad at 0.55 with LESS tells).
TEST_F(Device3DTest, DepthComparisonsKeepTheRightQuad) {
    dev_->SetFVF(kFvf2D);
    UntexturedDiffuse();
    struct Case {
        uint32_t func;
        float z;
        bool write;
        bool secondWins;
    } cases[] = {
        {CMP_LESSEQUAL, 0.25f, true, true},     {CMP_LESSEQUAL, 0.75f, true, false},
        {CMP_LESSEQUAL, 0.5f, true, true},      {CMP_LESS, 0.5f, true, false},
        {CMP_GREATER, 0.75f, true, true},       {CMP_EQUAL, 0.5f, true, true},
        {CMP_NOTEQUAL, 0.5f, true, false},      {CMP_NEVER, 0.25f, true, false},
        {CMP_ALWAYS, 0.75f, true, true},        {CMP_LESSEQUAL, 0.25f, false, true},
        {CMP_GREATEREQUAL, 0.25f, true, false},
    };
    auto quad = [&](float z, uint32_t colour) {
        Vertex2D v[4] = {};
        float px[4] = {8, 40, 40, 8}, py[4] = {8, 8, 40, 40};
        for (int i = 0; i < 4; ++i) {
            v[i].x = px[i];
            v[i].y = py[i];
            v[i].z = z;
            v[i].rhw = 1;
            v[i].diffuse = colour;
        }
        ASSERT_EQ(dev_->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, v, sizeof(Vertex2D)), D3D_OK);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "func " << c.func << " z " << c.z);
        dev_->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, kBackground, 1.0f, 0);
        dev_->SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
        dev_->SetRenderState(RS_ZWRITEENABLE, 1);
        quad(0.5f, 0xFFFF0000);
        dev_->SetRenderState(RS_ZFUNC, c.func);
        dev_->SetRenderState(RS_ZWRITEENABLE, c.write);
        quad(c.z, 0xFF00FF00);
        EXPECT_EQ(Pixel(20, 20), c.secondWins ? 0xFF00FF00u : 0xFFFF0000u);
        EXPECT_EQ(Pixel(50, 20), kBackground);
        // The stored depth: the second quad's when it won and wrote, else 0.5.
        float stored = c.secondWins && c.write ? c.z : 0.5f;
        dev_->SetRenderState(RS_ZFUNC, CMP_LESS);
        quad(0.55f, 0xFF0000FF);
        EXPECT_EQ(Pixel(20, 20) == 0xFF0000FFu, 0.55f < stored);
    }
    // With depth testing off the last quad wins whatever the depth.
    dev_->SetRenderState(RS_ZENABLE, ZB_FALSE);
    quad(0.9f, 0xFFFFFFFF);
    EXPECT_EQ(Pixel(20, 20), 0xFFFFFFFFu);
}

// ---- perspective, clipping, the z-buffer ------------------------------------------------------

// A textured floor in perspective: every pixel shows the texel that the ray through its centre
// meets, so the texture coordinates are interpolated in space, not on the screen.
TEST_F(Device3DTest, FloorInPerspectiveShowsTheTexelUnderEachPixel) {
    constexpr int kT = 8;
    std::vector<uint32_t> texels(kT * kT);
    for (int j = 0; j < kT; ++j)
        for (int i = 0; i < kT; ++i)
            texels[j * kT + i] = 0xFF000000u | (i * 30) << 16 | (j * 30) << 8;
    Texture* texture = MakeTexture(kT, kT, texels);
    dev_->SetTexture(0, texture);
    dev_->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    dev_->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    dev_->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    // The floor y = -1 from z = 1 to z = 9, x from -2 to 2; u along x, v along z.
    Vertex3D a{-2, -1, 1, 0xFFFFFFFF, 0, 0}, b{2, -1, 1, 0xFFFFFFFF, 1, 0},
        c{2, -1, 9, 0xFFFFFFFF, 1, 1}, d{-2, -1, 9, 0xFFFFFFFF, 0, 1};
    std::vector<Vertex3D> v;
    AddQuad(&v, a, b, c, d);
    DrawTriangles(v);
    int compared = ComparePicture([&](int x, int y) -> std::optional<uint32_t> {
        double r[3];
        camera_.Ray(x, y, r);
        if (r[1] > -1e-9) return kBackground;  // at or above the horizon
        double t = -1.0 / r[1], wx = r[0] * t, wz = t;
        double u = (wx + 2) / 4, vv = (wz - 1) / 8;
        const double e = 1e-3;
        if (u < -e || u > 1 + e || vv < -e || vv > 1 + e) return kBackground;
        double fu = u * kT, fv = vv * kT;
        if (u < e || u > 1 - e || vv < e || vv > 1 - e) return std::nullopt;  // an edge
        if (std::fabs(fu - std::round(fu)) < 1e-2 || std::fabs(fv - std::round(fv)) < 1e-2)
            return std::nullopt;  // a texel boundary
        return texels[int(fv) * kT + int(fu)];
    });
    EXPECT_GT(compared, kW * kH / 2);
    dev_->SetTexture(0, nullptr);
    texture->Release();
}

// The camera stands inside a box room, each wall of its own colour, with a small panel in front
// of it drawn first: every wall has corners behind the eye and is cut at the near plane, and the
// z-buffer keeps the panel in front of the far wall drawn after it.
TEST_F(Device3DTest, CameraInsideARoomSeesEveryWallAndThePanel) {
    UntexturedDiffuse();
    const float h = 4;  // the room is the cube -h..h around the eye
    struct Face {
        Vertex3D a, b, c, d;
    };
    auto corner = [](float x, float y, float z, uint32_t colour) {
        return Vertex3D{x, y, z, colour, 0, 0};
    };
    std::vector<Face> faces;
    const uint32_t colours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    faces.push_back({corner(-h, -h, h, colours[0]), corner(h, -h, h, colours[0]),
                     corner(h, h, h, colours[0]), corner(-h, h, h, colours[0])});  // far wall
    faces.push_back({corner(-h, -h, -h, colours[1]), corner(h, -h, -h, colours[1]),
                     corner(h, -h, h, colours[1]), corner(-h, -h, h, colours[1])});  // floor
    faces.push_back({corner(-h, h, -h, colours[2]), corner(h, h, -h, colours[2]),
                     corner(h, h, h, colours[2]), corner(-h, h, h, colours[2])});  // ceiling
    faces.push_back({corner(-h, -h, -h, colours[3]), corner(-h, h, -h, colours[3]),
                     corner(-h, h, h, colours[3]), corner(-h, -h, h, colours[3])});  // left
    faces.push_back({corner(h, -h, -h, colours[4]), corner(h, h, -h, colours[4]),
                     corner(h, h, h, colours[4]), corner(h, -h, h, colours[4])});  // right
    Face panel{corner(-1, -1, 2, colours[5]), corner(1, -1, 2, colours[5]),
               corner(1, 1, 2, colours[5]), corner(-1, 1, 2, colours[5])};
    std::vector<Vertex3D> v;
    AddQuad(&v, panel.a, panel.b, panel.c, panel.d);
    for (const Face& f : faces) AddQuad(&v, f.a, f.b, f.c, f.d);
    DrawTriangles(v);
    faces.push_back(panel);
    int compared = ComparePicture([&](int x, int y) -> std::optional<uint32_t> {
        double r[3];
        camera_.Ray(x, y, r);
        double best = 1e30;
        std::optional<uint32_t> colour;
        for (const Face& f : faces)
            for (const auto& tri :
                 {std::array<Vertex3D, 3>{f.a, f.b, f.c}, std::array<Vertex3D, 3>{f.a, f.c, f.d}}) {
                std::optional<Hit> hit = RayTriangle(r, tri[0], tri[1], tri[2]);
                if (!hit || hit->t <= 0) continue;
                double w0 = 1 - hit->u - hit->v;
                const double e = 1e-3;
                bool inside = hit->u > -e && hit->v > -e && w0 > -e;
                if (!inside) continue;
                bool clear = hit->u > e && hit->v > e && w0 > e;
                if (hit->t < best - 1e-6) {
                    best = hit->t;
                    colour = clear ? std::optional<uint32_t>(tri[0].diffuse) : std::nullopt;
                } else if (std::fabs(hit->t - best) <= 1e-6) {
                    colour = std::nullopt;  // two faces meet here
                }
            }
        return colour;
    });
    EXPECT_GT(compared, kW * kH * 9 / 10);
}

// A triangle wholly in front of the near plane or beyond the far plane draws nothing; one that
// crosses the far plane draws only its near part.
TEST_F(Device3DTest, TrianglesOutsideTheDepthRangeAreCut) {
    UntexturedDiffuse();
    const uint32_t c = 0xFFFFFFFF;
    DrawTriangles({{-1, -1, 0.25f, c, 0, 0}, {1, -1, 0.25f, c, 0, 0}, {0, 1, 0.25f, c, 0, 0}});
    DrawTriangles({{-1, -1, 200, c, 0, 0}, {1, -1, 200, c, 0, 0}, {0, 1, 200, c, 0, 0}});
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_EQ(Pixel(x, y), kBackground) << x << "," << y;
    // A strip of floor 10 below the eye from z = 50 to z = 150: row y sees the floor at
    // distance 10 / (2 y / H - 1), so rows 27 and 28 (80 and 60 away) show it, row 26 (120 away)
    // lies beyond the far plane and row 29 (48 away) before the strip.
    DrawTriangles({{-50, -10, 50, c, 0, 0},
                   {50, -10, 50, c, 0, 0},
                   {50, -10, 150, c, 0, 0},
                   {-50, -10, 50, c, 0, 0},
                   {50, -10, 150, c, 0, 0},
                   {-50, -10, 150, c, 0, 0}});
    EXPECT_EQ(Pixel(kW / 2, 26), kBackground);
    EXPECT_EQ(Pixel(kW / 2, 27), c);
    EXPECT_EQ(Pixel(kW / 2, 28), c);
    EXPECT_EQ(Pixel(kW / 2, 29), kBackground);
}

// ---- fog and the alpha test ---------------------------------------------------------------------

// Fog mixes the colour with the fog colour by the vertex's factor (the specular alpha of a
// pre-transformed vertex), interpolated across the triangle; alpha stays.
TEST_F(Device3DTest, FogMixesTheFogColourByTheVertexFactor) {
    dev_->SetRenderState(RS_ZENABLE, ZB_FALSE);
    struct V {
        float x, y, z, rhw;
        uint32_t diffuse, specular;
    };
    dev_->SetFVF(FVF_XYZRHW | FVF_DIFFUSE | FVF_SPECULAR);
    UntexturedDiffuse();
    dev_->SetRenderState(RS_FOGENABLE, 1);
    dev_->SetRenderState(RS_FOGCOLOR, 0xFF2040F0);
    // Factor 1 at x = 0, 0 at x = 64 (specular alpha 255 to 0).
    V v[4] = {{0, 0, 0, 1, 0x80C08040, 0xFF000000},
              {64, 0, 0, 1, 0x80C08040, 0x00000000},
              {64, 48, 0, 1, 0x80C08040, 0x00000000},
              {0, 48, 0, 1, 0x80C08040, 0xFF000000}};
    ASSERT_EQ(dev_->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, v, sizeof(V)), D3D_OK);
    for (int x : {0, 16, 40, 48, 63}) {
        double f = 1.0 - x / 64.0;
        auto mix = [f](int c, int g) { return uint32_t(std::lround(g + (c - g) * f)); };
        uint32_t want =
            0xFF000000u | mix(0xC0, 0x20) << 16 | mix(0x80, 0x40) << 8 | mix(0x40, 0xF0);
        EXPECT_EQ(Pixel(x, 20), want) << x;  // the X8R8G8B8 target keeps no alpha
    }
    dev_->SetRenderState(RS_FOGENABLE, 0);
    ASSERT_EQ(dev_->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, v, sizeof(V)), D3D_OK);
    EXPECT_EQ(Pixel(48, 20), 0xFFC08040u);
}

// Pixels the alpha test rejects leave both the colour and the depth as they were: a quad drawn
// behind an alpha-tested one afterwards shows through exactly where the texels failed.
TEST_F(Device3DTest, AlphaTestedPixelsWriteNoDepth) {
    dev_->SetFVF(kFvf2D);
    // Alpha by column: 0, 100, 200, 255 in four texel columns of an 4 x 1 texture.
    Texture* texture = MakeTexture(4, 1, {0x00FF0000, 0x64FF0000, 0xC8FF0000, 0xFFFF0000});
    dev_->SetRenderState(RS_ALPHATESTENABLE, 1);
    struct Case {
        uint32_t func, ref;
        bool pass[4];
    } cases[] = {
        {CMP_GREATEREQUAL, 100, {false, true, true, true}},
        {CMP_GREATER, 200, {false, false, false, true}},
        {CMP_LESS, 100, {true, false, false, false}},
        {CMP_EQUAL, 200, {false, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "func " << c.func << " ref " << c.ref);
        dev_->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, kBackground, 1.0f, 0);
        dev_->SetRenderState(RS_ALPHAFUNC, c.func);
        dev_->SetRenderState(RS_ALPHAREF, c.ref);
        dev_->SetTexture(0, texture);
        for (uint32_t state : {TSS_COLOROP, TSS_ALPHAOP})
            dev_->SetTextureStageState(0, state, TOP_SELECTARG1);
        for (uint32_t state : {TSS_COLORARG1, TSS_ALPHAARG1})
            dev_->SetTextureStageState(0, state, TA_TEXTURE);
        Vertex2D v[4] = {};
        float px[4] = {0, 64, 64, 0}, py[4] = {0, 0, 48, 48}, pu[4] = {0, 1, 1, 0};
        for (int i = 0; i < 4; ++i) v[i] = {px[i], py[i], 0.25f, 1, 0xFFFFFFFF, {{pu[i], 0}}};
        ASSERT_EQ(dev_->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, v, sizeof(Vertex2D)), D3D_OK);
        // Behind it, untextured green.
        dev_->SetTexture(0, nullptr);
        UntexturedDiffuse();
        dev_->SetRenderState(RS_ALPHAFUNC, CMP_ALWAYS);
        for (Vertex2D& p : v) {
            p.z = 0.75f;
            p.diffuse = 0xFF00FF00;
        }
        ASSERT_EQ(dev_->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, v, sizeof(Vertex2D)), D3D_OK);
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(Pixel(column * 16 + 8, 24), c.pass[column] ? 0xFFFF0000u : 0xFF00FF00u)
                << column;
    }
    dev_->SetTexture(0, nullptr);
    texture->Release();
}

}  // namespace
}  // namespace d3dtest
