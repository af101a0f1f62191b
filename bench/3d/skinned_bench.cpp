// The skinned-model part of the 3D benchmark: a tube of 5,000 triangles bent by a chain of 30
// bones, loaded from an X file through the model manager, animated and drawn at 640 x 480 by the
// library's own path (frames, bone palette, generated effect). The share spent in skinning is
// measured at rest, where the skinned drawing and the same triangles drawn through an effect that
// does not skin cover the same pixels.
#include "bench/3d/skinned_bench.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/script/system.h"
#include "library/3d/camera.h"
#include "library/3d/mesh.h"
#include "library/3d/model.h"
#include "library/3d/model_ex.h"
#include "library/3d/shader_fx.h"
#include "library/core/vesk.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_app.h"
#include "library/core/vesk_texture.h"
#include "platform/win/win_test.h"
#include "tests/support/xfile_writer.h"

namespace {

constexpr int W = 640, H = 480;
constexpr int kBones = 30, kSides = 50, kRings = 51;  // 2 x 50 x 50 = 5,000 triangles
constexpr float kLength = 30.0f;

double Ms(const timespec& a, const timespec& b) {
    return (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
}

template <class F>
double BestMs(F frame, int runs) {
    frame(0);
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        timespec t0, t1;
        clock_gettime(CLOCK_MONOTONIC, &t0);
        frame(i);
        clock_gettime(CLOCK_MONOTONIC, &t1);
        best = std::min(best, Ms(t0, t1));
    }
    return best;
}

// The tube along x from 0 to 30, radius 1; bone i's frame sits at x = i below bone i - 1, and a
// vertex follows the two bones nearest it. Each bone swings about z, a little, and back.
std::string TubeFile() {
    using namespace xfixture;
    std::vector<std::vector<float>> vertices;
    std::vector<std::vector<uint32_t>> faces;
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSides; ++s) {
            const float a = 6.2831853f * float(s) / kSides;
            vertices.push_back({kLength * float(r) / (kRings - 1), std::cos(a), std::sin(a)});
        }
    for (int r = 0; r + 1 < kRings; ++r)
        for (int s = 0; s < kSides; ++s) {
            const uint32_t a = uint32_t(r * kSides + s),
                           b = uint32_t(r * kSides + (s + 1) % kSides);
            faces.push_back({a, b, b + kSides});
            faces.push_back({a, b + kSides, a + kSides});
        }
    Object mesh = MeshObject("Tube", vertices, faces);
    mesh.Child(Make("MeshMaterialList")
                   .Int(1)
                   .Int(1)
                   .Int(0)
                   .Child(MaterialObject("Skin", 0.9f, 0.7f, 0.5f, 1.0f)));
    std::vector<std::vector<std::pair<uint32_t, float>>> weights(kBones);
    for (uint32_t v = 0; v < vertices.size(); ++v) {
        const float x = std::min(vertices[v][0], float(kBones - 1));
        const int b = std::min(int(x), kBones - 2);
        weights[b].push_back({v, 1.0f - (x - float(b))});
        weights[b + 1].push_back({v, x - float(b)});
    }
    for (int b = 0; b < kBones; ++b) {
        Object w = Make("SkinWeights");
        w.String("Bone" + std::to_string(b)).Int(uint32_t(weights[b].size()));
        for (const auto& [v, weight] : weights[b]) w.Int(v);
        for (const auto& [v, weight] : weights[b]) w.Float(weight);
        w.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -float(b), 0, 0, 1});
        mesh.Child(w);
    }
    Object chain = Make("Frame", "Bone" + std::to_string(kBones - 1));
    chain.Child(Translation(1, 0, 0));
    for (int b = kBones - 2; b >= 0; --b) {
        Object bone = Make("Frame", "Bone" + std::to_string(b));
        bone.Child(Translation(b == 0 ? 0.0f : 1.0f, 0, 0));
        bone.Child(chain);
        chain = bone;
    }
    Object root = Make("Frame", "Root");
    root.Child(chain);
    root.Child(mesh);
    Object set = Make("AnimationSet", "Swing");
    for (int b = 0; b < kBones; ++b) {
        const float half = 0.05f * float(b % 3 + 1) / 2;
        Object a = Make("Animation");
        a.Child(Reference("Bone" + std::to_string(b)));
        a.Child(Keys(0, {{0, {1, 0, 0, 0}},
                         {50, {std::cos(half), 0, 0, std::sin(half)}},
                         {100, {1, 0, 0, 0}}}));
        set.Child(a);
    }
    return Text({root, set});
}

// The eye 22 in front of the tube's middle looking along +z, 60 degrees vertically, depth 0.5
// to 100. (The camera places the model: a skinned mesh is drawn in world space, so the model's
// own matrix reaches it only through the bones.)
void Camera() {
    auto* camera = const_cast<VESKCAMERA*>(&VeskCamera::GetCameras()[0]);
    const float ys = 1.0f / std::tan(0.5236f), xs = ys * H / W, q = 100.0f / 99.5f;
    camera->projection.Set(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, 1, 0, 0, -0.5f * q, 0);
    camera->view.Set(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -kLength / 2, 0, 22, 1);
    camera->view.Multiply(&camera->viewProjection, camera->projection);
    camera->eye.Set(kLength / 2, 0, -22);
    VeskCamera::Apply(0);
}

bool Run() {
    Camera();
    d3d::Device* device = Vesk3D::GetDevice();
    d3d::Surface* depth = nullptr;
    if (device->CreateDepthStencilSurface(W, H, d3d::FMT_D24X8, 0, 0, true, &depth, nullptr) !=
        d3d::D3D_OK)
        return false;
    device->SetDepthStencilSurface(depth);
    device->SetRenderState(d3d::RS_ZENABLE, d3d::ZB_TRUE);
    device->SetRenderState(d3d::RS_ZWRITEENABLE, 1);
    device->SetTextureStageState(0, d3d::TSS_COLOROP, d3d::TOP_SELECTARG2);
    device->SetTextureStageState(0, d3d::TSS_COLORARG2, d3d::TA_DIFFUSE);
    auto* manager = new CModelMgr(device);
    const std::string file = TubeFile();
    CModel* model = manager->CreateFromMemory(file.data(), file.size(), 2, 0, 12, 0);
    bool ok = model && model->GetMeshCount() == 1 && model->IsSkinned(0);
    if (ok) {
        model->CreateShaders(2, -1);
        ok = model->GetMeshTable()[0]->GetShader() != nullptr;
    }
    if (ok) {
        CMatrix place;
        place.Identity();
        int32_t drawn = 0;
        auto animate = [&](int i) {
            model->Animate(float(i % 100), 0, 1);
            model->UpdateMatrix(place);
        };
        auto draw = [&] {
            device->Clear(0, nullptr, d3d::CLEAR_TARGET | d3d::CLEAR_ZBUFFER, 0xFF202020u, 1.0f, 0);
            drawn = model->Render();
        };
        const double animated = BestMs(
            [&](int i) {
                animate(i);
                draw();
            },
            30);
        const int32_t animatedDrawn = drawn;
        // How much of the frame the bent tube covers, as a check that it is in sight.
        int covered = 0;
        d3d::Surface* back = nullptr;
        device->GetBackBuffer(0, 0, 0, &back);
        const uint32_t* pixels = back->ArgbForRead();
        for (int i = 0; i < W * H; ++i) covered += (pixels[i] & 0xFFFFFF) != 0x202020;
        back->Release();
        const double poses = BestMs(animate, 200);
        // At time 0 every bone is at rest, so the skinned mesh covers the same pixels as the same
        // triangles drawn through an effect that does not skin: the difference is the skinning.
        animate(0);
        const double skinned = BestMs([&](int) { draw(); }, 30);
        uint32_t mask = 0;
        CShader* plain = VeskShaderFx::Create(SHADER_PLAIN | 0x280, 0, 0, &mask);
        model->SetShader(plain, -1, mask);
        VeskShaderFx::Release(plain);
        const double unskinned = BestMs([&](int) { draw(); }, 30);
        std::printf("figure 3d skinned model frame (5000 triangles, 30 bones, 640x480): %.3f ms\n",
                    animated);
        std::printf("figure 3d skinned model triangles drawn: %d count\n", animatedDrawn);
        std::printf("figure 3d skinned model pixels covered: %d count\n", covered);
        std::printf("figure 3d skinned model animation and matrices: %.3f ms\n", poses);
        std::printf("figure 3d skinned model at rest, skinned: %.3f ms\n", skinned);
        std::printf("figure 3d skinned model at rest, not skinned: %.3f ms\n", unskinned);
        std::printf("figure 3d skinned model share spent in skinning: %.1f %%\n",
                    100.0 * std::max(0.0, skinned - unskinned) / skinned);
    }
    if (model) model->Release();
    manager->ReleaseObjects();
    manager->Release();
    device->SetDepthStencilSurface(nullptr);
    depth->Release();
    return ok;
}

}  // namespace

bool SkinnedModelBench() {
    win::test::Reset();  // headless, real clock
    Vesk::App() = Vesk::Application{};
    Vesk::SetTitle("bench-3d");
    Vesk::SetScreenInfo(0, 0, W, H, true);
    Vesk::SetFrameRate(60);
    auto& s = QVSystem::State();
    s.width = W;
    s.height = H;
    bool ok = Vesk::Init() && Vesk3D::Initialize() &&
              Vesk3D::Start(Vesk::GetWindowHandle(), true) && VeskTexture::Initialize() && Run();
    VeskTexture::Finalize();
    Vesk3D::Finalize();
    Vesk::App().started = true;
    Vesk::Finalize();
    if (!ok) std::fprintf(stderr, "the skinned model did not load or draw\n");
    return ok;
}
