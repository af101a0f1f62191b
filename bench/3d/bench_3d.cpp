// 3D benchmark: a torus of 10,000 triangles, textured (256 x 256, bilinear), lit per vertex by
// one directional light, drawn at 640 x 480 with a z-buffer, by the software device (through an
// emulated vertex shader, as the library's effects draw) and by Mesa's software rasteriser
// (OSMesa, one thread, fixed-function lighting) in the same run. Each frame clears colour and
// depth and draws the mesh once; both sides draw the same triangles without culling. Then a
// skinned model through the library (skinned_bench.cpp).
#include <GL/gl.h>
#include <GL/osmesa.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/3d/skinned_bench.h"
#include "platform/d3d/d3d_device.h"
#include "platform/d3d/d3d_direct3d.h"
#include "platform/d3dx/d3dx_math.h"

namespace {

using namespace d3d;
constexpr int W = 640, H = 480;
constexpr int kRings = 100, kSides = 50;  // 100 x 50 x 2 = 10,000 triangles
constexpr int kTexture = 256;

struct MeshVertex {
    float position[3];
    float normal[3];
    float uv[2];
};

double Ms(const timespec& a, const timespec& b) {
    return (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
}

// (<chrono> does not build with the Shift-JIS execution character set.)
template <class F>
double Timed(F& frame) {
    timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    frame();
    clock_gettime(CLOCK_MONOTONIC, &t1);
    return Ms(t0, t1);
}

// Best time of each side over the runs, turn about so that both see the same machine load.
template <class A, class B>
void BestMsPair(A& a, B& b, int runs, double* bestA, double* bestB) {
    a();
    b();
    *bestA = *bestB = 1e30;
    for (int i = 0; i < runs; ++i) {
        *bestA = std::min(*bestA, Timed(a));
        *bestB = std::min(*bestB, Timed(b));
    }
}

void Torus(std::vector<MeshVertex>* vertices, std::vector<uint16_t>* indices) {
    const float R = 1.0f, r = 0.45f, pi = 3.14159265f;
    for (int i = 0; i <= kRings; ++i)
        for (int j = 0; j <= kSides; ++j) {
            float a = 2 * pi * i / kRings, b = 2 * pi * j / kSides;
            float cx = std::cos(a), sx = std::sin(a), cb = std::cos(b), sb = std::sin(b);
            MeshVertex v;
            v.position[0] = (R + r * cb) * cx;
            v.position[1] = r * sb;
            v.position[2] = (R + r * cb) * sx;
            v.normal[0] = cb * cx;
            v.normal[1] = sb;
            v.normal[2] = cb * sx;
            v.uv[0] = 4.0f * i / kRings;
            v.uv[1] = 1.0f * j / kSides;
            vertices->push_back(v);
        }
    for (int i = 0; i < kRings; ++i)
        for (int j = 0; j < kSides; ++j) {
            uint16_t a = uint16_t(i * (kSides + 1) + j), b = uint16_t(a + kSides + 1);
            for (uint16_t k : {a, b, uint16_t(a + 1), uint16_t(a + 1), b, uint16_t(b + 1)})
                indices->push_back(k);
        }
}

// World: turned about x by 0.9 and about y by 0.5, then 3.2 ahead of the eye; the view is the
// identity, so lighting in world and in eye space agree.
void World(float* m) {
    float ax = 0.9f, ay = 0.5f;
    const float rx[16] = {
        1, 0, 0, 0, 0, std::cos(ax), std::sin(ax), 0, 0, -std::sin(ax), std::cos(ax),
        0, 0, 0, 0, 1};
    const float ry[16] = {std::cos(ay), 0, -std::sin(ay), 0, 0, 1, 0, 0,
                          std::sin(ay), 0, std::cos(ay),  0, 0, 0, 0, 1};
    const float move[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 3.2f, 1};
    float t[16];
    d3dx::MatrixMultiply(t, rx, ry);
    d3dx::MatrixMultiply(m, t, move);
}

// A perspective projection of Direct3D's kind: 60 degrees vertically, 4:3, depth 0.5 to 20.
void Projection(float* m) {
    float ys = 1.0f / std::tan(0.5236f), xs = ys * H / W, zn = 0.5f, zf = 20.0f;
    float q = zf / (zf - zn);
    const float p[16] = {xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, 1, 0, 0, -zn * q, 0};
    std::memcpy(m, p, sizeof p);
}

const float kLight[3] = {0.3f, -0.5f, 0.81f};  // the direction the light shines in
const float kAmbient = 0.2f;

// The vertex program the shader generator writes for one light, as the effect emulation runs
// it: position through the world-view-projection, one directional light's intensity, the
// colour max(ambient, light) x material (white) limited to 1.
class OneLightShader : public VertexShader {
  public:
    OneLightShader(const float* world, const float* worldViewProjection) {
        std::memcpy(world_, world, sizeof world_);
        std::memcpy(wvp_, worldViewProjection, sizeof wvp_);
    }
    void Process(const VertexInput& in, VertexOutput* out) const override {
        const float* p = in.position;
        const float* m = wvp_;
        for (int k = 0; k < 4; ++k)
            out->position[k] = p[0] * m[k] + p[1] * m[4 + k] + p[2] * m[8 + k] + m[12 + k];
        float n[3];
        for (int k = 0; k < 3; ++k)
            n[k] = in.normal[0] * world_[k] + in.normal[1] * world_[4 + k] +
                   in.normal[2] * world_[8 + k];
        float intensity = -(kLight[0] * n[0] + kLight[1] * n[1] + kLight[2] * n[2]);
        float c = std::min(1.0f, std::max(kAmbient, intensity));
        out->diffuse[0] = out->diffuse[1] = out->diffuse[2] = c;
        out->diffuse[3] = 1.0f;
        std::fill(out->specular, out->specular + 4, 0.0f);
        out->tex[0][0] = in.tex[0][0];
        out->tex[0][1] = in.tex[0][1];
        out->fog = 1.0f;
    }

  private:
    float world_[16], wvp_[16];
};

}  // namespace

int main() {
    setenv("LP_NUM_THREADS", "0", 1);  // llvmpipe draws on the calling thread alone
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    Torus(&vertices, &indices);
    std::vector<uint32_t> texels(kTexture * kTexture);
    for (int y = 0; y < kTexture; ++y)
        for (int x = 0; x < kTexture; ++x)
            texels[y * kTexture + x] =
                ((x / 16 + y / 16) % 2 ? 0xFFE0C080u : 0xFF4060A0u) ^ uint32_t(x * 3 + y) << 8;
    float world[16], projection[16], wvp[16];
    World(world);
    Projection(projection);
    d3dx::MatrixMultiply(wvp, world, projection);

    // ---- the software device ----
    Direct3D* d3d = Direct3DCreate9(SDK_VERSION);
    PresentParameters pp;
    pp.BackBufferWidth = W;
    pp.BackBufferHeight = H;
    pp.BackBufferFormat = FMT_X8R8G8B8;
    pp.EnableAutoDepthStencil = true;
    pp.AutoDepthStencilFormat = FMT_D24X8;
    Device* dev = nullptr;
    if (d3d->CreateDevice(0, DEVTYPE_HAL, reinterpret_cast<WindowHandle>(1),
                          CREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev) != D3D_OK) {
        std::fprintf(stderr, "no device\n");
        return 1;
    }
    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    dev->CreateVertexBuffer(uint32_t(vertices.size() * sizeof(MeshVertex)), USAGE_WRITEONLY, 0,
                            POOL_MANAGED, &vb, nullptr);
    dev->CreateIndexBuffer(uint32_t(indices.size() * 2), USAGE_WRITEONLY, FMT_INDEX16, POOL_MANAGED,
                           &ib, nullptr);
    void* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(MeshVertex));
    vb->Unlock();
    ib->Lock(0, 0, &data, 0);
    std::memcpy(data, indices.data(), indices.size() * 2);
    ib->Unlock();
    Texture* texture = nullptr;
    dev->CreateTexture(kTexture, kTexture, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &texture, nullptr);
    LockedRect lr;
    texture->LockRect(0, &lr, nullptr, 0);
    for (int y = 0; y < kTexture; ++y)
        std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, &texels[y * kTexture],
                    kTexture * 4);
    texture->UnlockRect(0);
    const VertexElement elements[] = {{0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
                                      {0, 12, DECLTYPE_FLOAT3, 0, DECLUSAGE_NORMAL, 0},
                                      {0, 24, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 0},
                                      DECL_END};
    VertexDeclaration* decl = nullptr;
    dev->CreateVertexDeclaration(elements, &decl);
    auto* shader = new OneLightShader(world, wvp);
    dev->SetVertexDeclaration(decl);
    dev->SetVertexShader(shader);
    dev->SetStreamSource(0, vb, 0, sizeof(MeshVertex));
    dev->SetIndices(ib);
    dev->SetTexture(0, texture);
    dev->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    dev->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    dev->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    dev->SetSamplerState(0, SAMP_MAGFILTER, TEXF_LINEAR);
    dev->SetSamplerState(0, SAMP_MINFILTER, TEXF_LINEAR);
    dev->SetRenderState(RS_CULLMODE, CULL_NONE);
    dev->SetRenderState(RS_ZENABLE, ZB_TRUE);
    dev->SetRenderState(RS_ZWRITEENABLE, 1);
    dev->SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
    const uint32_t triangles = uint32_t(indices.size() / 3);
    auto deviceFrame = [&] {
        dev->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF202020u, 1.0f, 0);
        dev->BeginScene();
        dev->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, uint32_t(vertices.size()), 0, triangles);
        dev->EndScene();
    };

    // ---- Mesa ----
    OSMesaContext gl = OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, 0, nullptr);
    std::vector<uint32_t> glPixels(W * H);
    if (!gl || !OSMesaMakeCurrent(gl, glPixels.data(), GL_UNSIGNED_BYTE, W, H)) {
        std::fprintf(stderr, "no OSMesa context\n");
        return 1;
    }
    glViewport(0, 0, W, H);
    // Direct3D's clip z runs 0 .. w, OpenGL's -w .. w: z' = 2 z - w after the same projection.
    const float toGl[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1};
    float glProjection[16];
    d3dx::MatrixMultiply(glProjection, projection, toGl);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(glProjection);  // a row-vector matrix row by row is OpenGL's column order
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float lightPosition[4] = {-kLight[0], -kLight[1], -kLight[2], 0};
    const float white[4] = {1, 1, 1, 1}, ambient[4] = {kAmbient, kAmbient, kAmbient, 1};
    const float black[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLoadMatrixf(world);
    GLuint glTexture = 0;
    glGenTextures(1, &glTexture);
    glBindTexture(GL_TEXTURE_2D, glTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTexture, kTexture, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 texels.data());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(MeshVertex), vertices[0].position);
    glNormalPointer(GL_FLOAT, sizeof(MeshVertex), vertices[0].normal);
    glTexCoordPointer(2, GL_FLOAT, sizeof(MeshVertex), vertices[0].uv);
    glClearColor(0.125f, 0.125f, 0.125f, 1);
    auto mesaFrame = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, indices.data());
        glFinish();
    };

    double ours, mesa;
    BestMsPair(deviceFrame, mesaFrame, 20, &ours, &mesa);
    // How much of the frame each side covered, as a check that both drew the same picture.
    Surface* bb = nullptr;
    dev->GetBackBuffer(0, 0, 0, &bb);
    const uint32_t* pixels = bb->ArgbForRead();
    int oursCovered = 0, mesaCovered = 0;
    for (int i = 0; i < W * H; ++i) {
        oursCovered += (pixels[i] & 0xFFFFFF) != 0x202020;
        mesaCovered += (glPixels[i] & 0xFFFFFF) != 0x202020;
    }
    bb->Release();
    std::printf("figure 3d mesh frame, software device (10000 triangles, 640x480): %.3f ms\n",
                ours);
    std::printf("figure 3d mesh frame, Mesa %s: %.3f ms\n",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), mesa);
    std::printf("figure 3d pixels covered, software device: %d count\n", oursCovered);
    std::printf("figure 3d pixels covered, Mesa: %d count\n", mesaCovered);
    std::printf("ratio 3d mesh frame device/Mesa: %.2f (goal <= 2)\n", ours / mesa);
    std::printf(
        "how: the device and Mesa drawn in turn, 20 frames each after one untimed "
        "frame; the best frame of each\n");

    OSMesaDestroyContext(gl);
    dev->SetVertexShader(nullptr);
    dev->SetVertexDeclaration(nullptr);
    dev->SetStreamSource(0, nullptr, 0, 0);
    dev->SetIndices(nullptr);
    dev->SetTexture(0, nullptr);
    shader->Release();
    decl->Release();
    texture->Release();
    vb->Release();
    ib->Release();
    dev->Release();
    d3d->Release();
    return SkinnedModelBench() ? 0 : 1;
}
