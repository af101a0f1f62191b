// Collision volumes, the camera's view volume, the light block and the key-frame curves, against
// values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "library/3d/animation.h"
#include "library/3d/camera.h"
#include "library/3d/collision.h"
#include "library/3d/light.h"

namespace {

// An identity matrix leaves the corners where they are given, so the tests below can reason about
// their boxes directly in the coordinates passed as min and max.
VESKBOX Box(CVector3 min, CVector3 max) {
    VESKBOX box;
    CMatrix identity;
    identity.Identity();
    VeskCollision::BuildBox(&box, min, max, identity);
    return box;
}

TEST(VeskCollision, BoxCornersAndInwardPlanes) {
    CMatrix move;
    move.Identity();
    move.At(3, 0) = 10;  // everything 10 along x
    VESKBOX box;
    VeskCollision::BuildBox(&box, CVector3(0, 0, 0), CVector3(1, 2, 3), move);
    // The corner index is a bit pattern: bit 0 picks max x, bit 1 max y and bit 2 max z. Corner 5
    // (binary 101) is thus (1, 0, 3) before the move and x = 11 after it.
    EXPECT_EQ(box.corners[0].x, 10);
    EXPECT_EQ(box.corners[5].x, 11);
    EXPECT_EQ(box.corners[5].y, 0);
    EXPECT_EQ(box.corners[5].z, 3);
    EXPECT_EQ(box.corners[6].y, 2);
    // near, far, left, right, top, bottom: unit normals into the box
    const float planes[6][4] = {{0, 0, 1, 0},   {0, 0, -1, 3}, {1, 0, 0, -10},
                                {-1, 0, 0, 11}, {0, -1, 0, 2}, {0, 1, 0, 0}};
    // A point is inside a plane when ax + by + cz + d is not negative. The move shows up in d:
    // left gives x - 10, which is 0 at x = 10, and right gives 11 - x, which is 0 at x = 11.
    for (int k = 0; k < 6; ++k)
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(box.planes[k][i], planes[k][i], 1e-6) << k;
}

// The crossed case is the hard one: neither box has a corner in the other, so testing corners
// alone would miss it and edges have to be tried against faces. Boxes that only share a face count
// as overlapping.
TEST(VeskCollision, BoxesOverlapOrNot) {
    struct Case {
        const char* what;
        CVector3 minA, maxA, minB, maxB;
        bool overlap;
    } cases[] = {
        {"corners inside", {0, 0, 0}, {2, 2, 2}, {1, 1, 1}, {3, 3, 3}, true},
        {"apart", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, false},
        {"small inside large", {0, 0, 0}, {10, 10, 10}, {4, 4, 4}, {5, 5, 5}, true},
        {"large around small", {4, 4, 4}, {5, 5, 5}, {0, 0, 0}, {10, 10, 10}, true},
        {"crossed, no corner inside", {0, 1, 0}, {3, 2, 3}, {1, 0, 1}, {2, 3, 2}, true},
        {"touching faces", {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {2, 1, 1}, true},
        {"apart along one axis only", {0, 0, 0}, {1, 1, 1}, {0, 0, 1.5f}, {1, 1, 2}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VeskCollision::TestBoxBox(Box(c.minA, c.maxA), Box(c.minB, c.maxB)), c.overlap)
            << c.what;
        // The answer must not depend on the order of the arguments. With a small box inside a
        // large one, only the small box has corners inside the other.
        EXPECT_EQ(VeskCollision::TestBoxBox(Box(c.minB, c.maxB), Box(c.minA, c.maxA)), c.overlap)
            << c.what << " (turned round)";
    }
    // An all-zero box puts every point inside every plane.
    EXPECT_TRUE(VeskCollision::TestBoxBox(VESKBOX{}, Box({50, 50, 50}, {51, 51, 51})));
}

TEST(VeskCollision, SegmentsAgainstAFace) {
    VESKBOX box = Box({0, 0, 0}, {1, 2, 3});
    // The order 0, 2, 3, 1 walks round the edge of the z = 0 face: (0, 0), (0, 2), (1, 2), (1, 0)
    // in x and y. Plain index order would cut across the diagonal. The plane passed with it,
    // number 0, is the near plane of the same face.
    const CVector3 face[4] = {box.corners[0], box.corners[2], box.corners[3], box.corners[1]};
    struct Case {
        CVector3 p0, p1;
        bool hit;
    } cases[] = {
        {{0.5f, 1, -1}, {0.5f, 1, 1}, true},   // through the middle
        {{2, 1, -1}, {2, 1, 1}, false},        // through the plane beside the face
        {{0.5f, 1, 0}, {0.5f, 1, 1}, true},    // one end on the plane
        {{0.5f, 1, 1}, {0.5f, 1, 2}, false},   // both ends on one side
        {{0.5f, 3, -1}, {0.5f, 3, 1}, false},  // above the face
    };
    for (const Case& c : cases) {
        // The start value lies off the plane, so a reported hit that leaves the point unwritten
        // fails the z check.
        CVector3 at{-9, -9, -9};
        EXPECT_EQ(VeskCollision::SegmentQuad(c.p0, c.p1, face, box.planes[0], &at), c.hit)
            << c.p0.x << "," << c.p0.y << "," << c.p0.z;
        if (c.hit) {
            EXPECT_NEAR(at.z, 0, 1e-6);
        }
    }
}

TEST(VeskCollision, RaysAgainstATriangle) {
    const CVector3 a{0, 0, 5}, b{1, 0, 5}, c{0, 1, 5};
    struct Case {
        // p is a second point on the ray, not a direction, and t counts in steps of p - o. From z
        // = 0 through z = 1 the triangle at z = 5 gives t = 5, so hits beyond p count as well. u
        // runs from a towards b, v from a towards c.
        CVector3 o, p;
        bool hit;
        float t, u, v;
    } cases[] = {
        {{0.25f, 0.25f, 0}, {0.25f, 0.25f, 1}, true, 5, 0.25f, 0.25f},
        {{0.25f, 0.5f, 10}, {0.25f, 0.5f, 9}, true, 5, 0.25f, 0.5f},  // from behind
        {{0.6f, 0.6f, 0}, {0.6f, 0.6f, 1}, false, 0, 0, 0},           // u + v > 1
        {{-0.5f, 0.2f, 0}, {-0.5f, 0.2f, 1}, false, 0, 0, 0},         // u < 0
        {{0, 0, 0}, {1, 0, 0}, false, 0, 0, 0},                       // parallel
    };
    for (const Case& k : cases) {
        float t = -1, u = -1, v = -1;
        ASSERT_EQ(VeskCollision::RayTriangle(k.o, k.p, a, b, c, &t, &u, &v), k.hit) << k.o.x;
        // After a miss the outputs are not checked, so callers should not rely on them.
        if (!k.hit) continue;
        EXPECT_NEAR(t, k.t, 1e-5);
        EXPECT_NEAR(u, k.u, 1e-5);
        EXPECT_NEAR(v, k.v, 1e-5);
    }
}

TEST(CCollisionBuffer, KeepsRecordsUpToItsCapacity) {
    auto* buffer = new CCollisionBuffer(2);
    CVector3 a{1, 2, 3}, b{4, 5, 6};
    EXPECT_TRUE(buffer->Add(a, b, a, b));
    EXPECT_TRUE(buffer->Add(b, a, b, a));
    // A full buffer refuses the record and keeps its count.
    EXPECT_FALSE(buffer->Add(a, a, a, a));
    EXPECT_EQ(buffer->GetCount(), 2u);
    CVector3 first{}, fourth{};
    // Valid indices end at count - 1, so 2 is the first one refused.
    EXPECT_FALSE(buffer->Get(2, &first, nullptr, nullptr, nullptr));
    // Outputs that are not wanted may be null. Record 1 was added as (b, a, b, a), so its first
    // vector is b with x = 4 and its fourth is a with z = 3.
    ASSERT_TRUE(buffer->Get(1, &first, nullptr, nullptr, &fourth));
    EXPECT_EQ(first.x, 4);
    EXPECT_EQ(fourth.z, 3);
    buffer->Clear();
    EXPECT_EQ(buffer->GetCount(), 0u);
    buffer->Release();
}

// ---- the camera's view volume ---------------------------------------------------------------

// A camera at the origin looking along +z with a 90-degree square view from z = 1 to z = 10.
TEST(VeskCamera, AppliedCameraGivesItsViewVolume) {
    ASSERT_TRUE(VeskCamera::Initialize());
    CVector3 eye;
    VeskCamera::GetPosition(-1, &eye);
    EXPECT_EQ(eye.z, 0);
    // Before any camera the volume is all zero and every box is visible.
    EXPECT_TRUE(VeskCamera::IsVisible(Box({100, 100, -100}, {101, 101, -99})));
    auto* camera = const_cast<VESKCAMERA*>(&VeskCamera::GetCameras()[2]);
    // This is far / (far - near) for near 1 and far 10. Depth becomes (z * q - q) / z, which is 0
    // at z = 1 and 1 at z = 10. The unit x and y scales make the half-width equal to z, hence
    // corners at 1 and at 10.
    const float q = 10.0f / 9.0f;
    camera->projection.Set(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, q, 1, 0, 0, -q, 0);
    // The camera sits at the origin looking along +z, so its view matrix is the identity and the
    // product equals the projection.
    camera->viewProjection.Copy(camera->projection);
    camera->eye.Set(0, 0, 0);
    // The pose differs from the eye on purpose: GetPosition(2) must later return y = 8 from the
    // pose, not 0 from the eye.
    camera->pose.SetPosition(7, 8, 9);
    VeskCamera::Apply(2);
    const VESKBOX& volume = VeskCamera::GetViewVolume();
    const float corners[8][3] = {{-1, -1, 1},    {1, -1, 1},    {-1, 1, 1},    {1, 1, 1},
                                 {-10, -10, 10}, {10, -10, 10}, {-10, 10, 10}, {10, 10, 10}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(volume.corners[i].x, corners[i][0], 1e-4) << i;
        EXPECT_NEAR(volume.corners[i].y, corners[i][1], 1e-4) << i;
        EXPECT_NEAR(volume.corners[i].z, corners[i][2], 1e-4) << i;
    }
    // The last case has no box corner inside the view, because the box encloses it entirely, yet
    // it must count as visible. The box off to the side starts at x = 20, where the view at z = 5
    // reaches only x = 5.
    struct Case {
        const char* what;
        CVector3 min, max;
        bool visible;
    } cases[] = {
        {"ahead", {-0.5f, -0.5f, 4}, {0.5f, 0.5f, 5}, true},
        {"behind the eye", {-0.5f, -0.5f, -5}, {0.5f, 0.5f, -4}, false},
        {"beyond the far plane", {-0.5f, -0.5f, 20}, {0.5f, 0.5f, 21}, false},
        {"off to the side", {20, -0.5f, 4}, {21, 0.5f, 5}, false},
        {"across the near plane", {-0.5f, -0.5f, -1}, {0.5f, 0.5f, 2}, true},
        {"around the whole view", {-50, -50, -50}, {50, 50, 50}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VeskCamera::IsVisible(Box(c.min, c.max)), c.visible) << c.what;
    CMatrix inverse, product;
    VeskCamera::GetMatrix(nullptr, nullptr, nullptr, &inverse);
    // The fourth output of GetMatrix is checked as the inverse of the applied view-projection by
    // multiplying the two back to the identity.
    camera->viewProjection.Multiply(&product, inverse);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.At(r, c), r == c ? 1 : 0, 1e-5);
    VeskCamera::GetPosition(2, &eye);
    EXPECT_EQ(eye.y, 8);
    VeskCamera::Finalize();
}

TEST(VeskLight, ShaderBlockCarriesEnabledLightsOnly) {
    ASSERT_TRUE(VeskLight::Initialize());
    VESKLIGHT* lights = VeskLight::GetLights();
    lights[0].specular[1] = 0.5f;
    lights[0].diffuse[0] = 0.9f;  // light 0 stays off: its colour is not handed on
    VESKLIGHTSET block;
    VeskLight::GetShaderBlock(&block);
    const uint32_t* words = reinterpret_cast<const uint32_t*>(&block);
    // With all lights off, word 61, which is specular[1], is the only non-zero one. Specular from
    // light 0 is passed on even while that light is off, unlike its diffuse colour.
    for (int i = 0; i < 68; ++i) EXPECT_EQ(words[i] != 0, i == 61) << i;
    EXPECT_EQ(block.specular[1], 0.5f);
    // Light 2 directional, light 3 a point light.
    lights[2].type = LIGHT_DIRECTIONAL;
    lights[2].direction[0] = 1;
    lights[2].diffuse[1] = 0.25f;
    lights[3].type = 1;
    lights[3].position[2] = 4;
    // The enable flags live in an array apart from the lights, so filling in a light does not
    // switch it on.
    VeskLight::GetEnables()[2] = VeskLight::GetEnables()[3] = 1;
    VeskLight::GetAmbient()[0] = 0.125f;
    VeskLight::GetShaderBlock(&block);
    EXPECT_EQ(block.isUse[2], 1);
    EXPECT_EQ(block.isDirectional[2], 1);
    EXPECT_EQ(block.isDirectional[3], 0);
    EXPECT_EQ(block.attenuation[2], 0.1f);
    EXPECT_EQ(block.direction[2][0], 1);
    // The test sets only x of the direction; the fourth component is filled in by the module.
    EXPECT_EQ(block.direction[2][3], 1);
    EXPECT_EQ(block.position[3][2], 4);
    EXPECT_EQ(block.color[2][1], 0.25f);
    EXPECT_EQ(block.color[0][0], 0);
    EXPECT_EQ(block.ambient[0], 0.125f);
    VeskLight::Initialize();
}

// ---- key frames ---------------------------------------------------------------------------------

class KeyFrames : public ::testing::Test {
  protected:
    // A failed assertion here skips the test body, but TearDown still runs. Each test starts with
    // a newly initialized table, which is why the first Create can be expected to return 0.
    void SetUp() override { ASSERT_TRUE(VeskAnimation::Initialize()); }
    void TearDown() override { VeskAnimation::Finalize(); }
};

// Keys (0, 0), (10, 10), (20, 40): the tangents from the ring of keys, worked out by hand (at
// t = 5: out 30 from keys 2 and 1, in 20 from keys 0 and 2; at t = 15: out 20, in 10).
TEST_F(KeyFrames, ValuesAtKnownTimes) {
    uint32_t curve = VeskAnimation::Create(3);
    ASSERT_EQ(curve, 0u);
    const float keys[3][2] = {{0, 0}, {10, 10}, {20, 40}};
    for (uint32_t k = 0; k < 3; ++k)
        VeskAnimation::SetKey(curve, k, keys[k][0], keys[k][1], false, false, 0, 0);
    EXPECT_EQ(VeskAnimation::GetAnimations()[curve].lastTime, 20);
    // At t = 5 the Hermite weights are 0.5, 0.5, 0.125 and -0.125, giving 0.5 * 0 + 0.5 * 10 +
    // 0.125 * 30 - 0.125 * 20 = 6.25. Times outside the keys hold the end values. The polynomial
    // gives 0 while its coefficients are zero, and an unknown method returns the fallback, -1.
    struct Case {
        uint32_t method;
        float t, value;
    } cases[] = {
        {VeskAnimation::kStep, 5, 0},        {VeskAnimation::kLinear, 5, 5},
        {VeskAnimation::kHermite, 5, 6.25f}, {VeskAnimation::kStep, 15, 10},
        {VeskAnimation::kLinear, 15, 25},    {VeskAnimation::kHermite, 15, 26.25f},
        {VeskAnimation::kStep, 10, 10},      {VeskAnimation::kLinear, 10, 10},
        {VeskAnimation::kHermite, 10, 10},   {VeskAnimation::kLinear, -1, 0},
        {VeskAnimation::kHermite, 0, 0},     {VeskAnimation::kLinear, 25, 40},
        {VeskAnimation::kPolynomial, 5, 0},  {7, 5, -1},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(VeskAnimation::GetValue(curve, c.t, c.method, -1), c.value)
            << "method " << c.method << " t " << c.t;
    EXPECT_EQ(VeskAnimation::GetValue(VeskAnimation::kNone, 5, 1, -2), -2);
    // Given tangents replace the computed ones.
    VeskAnimation::SetKey(curve, 1, 10, 10, false, true, 0, 0);
    // The first flag marks a given in tangent, the second a given out tangent. The span from 10 to
    // 20 uses key 1's out and key 2's in, both 0 now, leaving the midpoint 0.5 * 10 + 0.5 * 40 =
    // 25.
    VeskAnimation::SetKey(curve, 2, 20, 40, true, false, 0, 0);
    EXPECT_FLOAT_EQ(VeskAnimation::GetValue(curve, 15, VeskAnimation::kHermite, -1), 25);
    // The Newton form over coefficients a caller filled: 1 + 2 (t - 0) + 0.
    float* c = VeskAnimation::GetAnimations()[curve].coefficients;
    c[0] = 1;
    c[1] = 2;
    EXPECT_FLOAT_EQ(VeskAnimation::GetValue(curve, 5, VeskAnimation::kPolynomial, -1), 11);
    // Key number n + 1 writes key 1.
    VeskAnimation::SetKey(curve, 4, 12, 99, false, false, 0, 0);
    EXPECT_EQ(VeskAnimation::GetAnimations()[curve].keys[1].value, 99);
    EXPECT_TRUE(VeskAnimation::ReleaseEntry(curve));
    // A second release of the same curve reports failure, and reading a released curve returns the
    // caller's fallback.
    EXPECT_FALSE(VeskAnimation::ReleaseEntry(curve));
    EXPECT_EQ(VeskAnimation::GetValue(curve, 5, 1, -3), -3);
}

TEST_F(KeyFrames, EqualTimesGiveTheFirstKeysValue) {
    uint32_t curve = VeskAnimation::Create(4);
    const float keys[4][2] = {{0, 1}, {5, 2}, {5, 3}, {10, 4}};
    for (uint32_t k = 0; k < 4; ++k)
        VeskAnimation::SetKey(curve, k, keys[k][0], keys[k][1], false, false, 0, 0);
    // Of the two keys at time 5 the search returns the earlier one, so the curve yields 2 there
    // and not 3.
    EXPECT_EQ(VeskAnimation::FindKey(VeskAnimation::GetAnimations()[curve].keys, 5, 4)->value, 2);
    EXPECT_FLOAT_EQ(VeskAnimation::GetValue(curve, 5, VeskAnimation::kLinear, -1), 2);
    float h1, h2, h3, h4;
    VeskAnimation::HermiteBasis(0.5f, &h1, &h2, &h3, &h4);
    EXPECT_FLOAT_EQ(h1, 0.5f);
    EXPECT_FLOAT_EQ(h3, 0.125f);
    EXPECT_FLOAT_EQ(h4, -0.125f);
}

TEST_F(KeyFrames, FullTableGivesNone) {
    for (uint32_t i = 0; i < VeskAnimation::kAnimationCount; ++i)
        ASSERT_EQ(VeskAnimation::Create(1), i);
    // Running out of entries is reported through kNone, which GetValue accepts and answers with
    // its fallback.
    EXPECT_EQ(VeskAnimation::Create(1), VeskAnimation::kNone);
    VeskAnimation::Release(70);
    // Entry 70 is the only free one, so it must be handed out again, here with a different number
    // of keys.
    EXPECT_EQ(VeskAnimation::Create(2), 70u);
}

}  // namespace
