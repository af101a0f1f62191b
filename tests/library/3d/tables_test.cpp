// The 3D tables that the library builds at start and frees at the end, and the model kinds.
#include <gtest/gtest.h>

#include "library/3d/animation.h"
#include "library/3d/camera.h"
#include "library/3d/grids.h"
#include "library/3d/light.h"
#include "library/3d/model_kind.h"
#include "library/3d/model_table.h"
#include "library/core/vesk_memory.h"

namespace {

// Compares exactly, with no tolerance, so it suits matrices that were set to the identity rather
// than computed. A negative zero still passes, since -0.0f equals 0.0f, while a NaN in any element
// fails.
bool IsIdentity(const CMatrix& m) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (m.At(r, c) != (r == c ? 1.0f : 0.0f)) return false;
        }
    }
    return true;
}

TEST(VeskCamera, TableStartsFreeWithIdentityMatrices) {
    ASSERT_TRUE(VeskCamera::Initialize());
    const VESKCAMERA* cameras = VeskCamera::GetCameras();
    ASSERT_NE(cameras, nullptr);
    for (uint32_t i = 0; i < VeskCamera::kCameraCount; ++i) {
        EXPECT_EQ(cameras[i].inUse, 0);
        EXPECT_TRUE(IsIdentity(cameras[i].projection));
        EXPECT_TRUE(IsIdentity(cameras[i].view));
        EXPECT_TRUE(IsIdentity(cameras[i].viewProjection));
        EXPECT_TRUE(IsIdentity(cameras[i].pose.GetWorldMatrix()));
        // The scale is checked on its own because a pose's matrices follow its fields only at
        // UpdateMatrix, so an identity world matrix does not prove a scale of 1.
        EXPECT_EQ(cameras[i].pose.GetScale().y, 1.0f);
    }
    CMatrix projection, view, viewProjection;
    // No camera has been applied yet, so the current matrices must already be usable identities.
    VeskCamera::GetMatrix(&projection, &view, &viewProjection);
    EXPECT_TRUE(IsIdentity(projection) && IsIdentity(view) && IsIdentity(viewProjection));

    // Applying a camera makes its eye and matrices current; -1 and indexes past the table
    // change nothing.
    auto* entry = const_cast<VESKCAMERA*>(&cameras[3]);
    // Written straight into the table through the const_cast. Eye and view get values that differ
    // from the defaults, so a later read shows whether entry 3 was applied.
    entry->eye.Set(1, 2, 3);
    entry->view.Scaling(2, 2, 2);
    VeskCamera::Apply(-1);
    // kCameraCount is the first index past the end, the tightest case for the range check.
    VeskCamera::Apply(VeskCamera::kCameraCount);
    EXPECT_EQ(VeskCamera::GetEyePosition().x, 0);
    VeskCamera::Apply(3);
    EXPECT_EQ(VeskCamera::GetEyePosition().z, 3);
    // Null outputs are skipped, so a caller can ask for the view alone.
    VeskCamera::GetMatrix(nullptr, &view, nullptr);
    EXPECT_EQ(view.At(1, 1), 2);

    // An entry referenced twice loses one reference; the table goes all the same.
    entry->inUse = 1;
    entry->refCount = 2;
    VeskCamera::Finalize();
    EXPECT_EQ(VeskCamera::GetCameras(), nullptr);
    // Finalizing again, now that the table pointer is null, must do nothing.
    VeskCamera::Finalize();
}

TEST(VeskLight, Defaults) {
    ASSERT_TRUE(VeskLight::Initialize());
    EXPECT_EQ(VeskLight::kLightCount, 4u);  // one light per slot of the effects' light block
    for (uint32_t i = 0; i < VeskLight::kLightCount; ++i) {
        const VESKLIGHT& light = VeskLight::GetLight(i);
        EXPECT_FALSE(VeskLight::IsEnabled(i));
        EXPECT_EQ(light.type, 0u);
        EXPECT_EQ(light.ambient[0], 1.0f);
        EXPECT_EQ(light.ambient[2], 1.0f);
        EXPECT_EQ(light.ambient[3], 0.0f);
        EXPECT_EQ(light.diffuse[0], 0.0f);
        EXPECT_EQ(light.range, 100.0f);
        // Exact equality works because both sides are the float 0.1f; a double 0.1 here would not
        // match.
        EXPECT_EQ(light.attenuation0, 0.1f);
        EXPECT_EQ(light.attenuation2, 0.1f);
        EXPECT_EQ(light.phi, 0.0f);
    }
}

TEST(Tables3D, ZeroFilledAtStartAndEverythingFreedAtTheEnd) {
    ASSERT_TRUE(VeskModel::Initialize());
    ASSERT_TRUE(VeskSimple::InitializeGrids());
    ASSERT_TRUE(VeskAnimation::Initialize());
    for (uint32_t i = 0; i < VeskModel::kModelCount; ++i)
        EXPECT_EQ(VeskModel::GetModels()[i].used, 0);
    for (uint32_t i = 0; i < VeskSimple::kGridCount; ++i)
        EXPECT_EQ(VeskSimple::GetGrids()[i].inUse, 0);
    const VESKANIMATION* animations = VeskAnimation::GetAnimations();
    for (uint32_t i = 0; i < VeskAnimation::kAnimationCount; ++i) {
        // ASSERT ends the test at the first bad entry; with an index as high as 65535 in this
        // table, EXPECT could flood the log.
        ASSERT_EQ(animations[i].inUse, 0) << i;
        ASSERT_EQ(animations[i].keys, nullptr) << i;
    }

    // What a used entry holds is freed with the table (the leak checker sees anything left).
    auto* curve = const_cast<VESKANIMATION*>(&animations[65535]);
    curve->inUse = 1;
    // The count matches the two elements allocated for each of the three arrays below.
    curve->keyCount = 2;
    // The blocks come from Vesk::MemAlloc and pass to the table, whose Finalize must free them;
    // the test never does.
    curve->keys = static_cast<VESKKEY*>(Vesk::MemAlloc(2 * sizeof(VESKKEY)));
    curve->coefficients = static_cast<float*>(Vesk::MemAlloc(2 * sizeof(float)));
    curve->second = static_cast<float*>(Vesk::MemAlloc(2 * sizeof(float)));
    auto* model = const_cast<VESKMODELDATA*>(&VeskModel::GetModels()[0]);
    model->used = 1;
    model->buffer = Vesk::MemAlloc(16);

    // Every grid entry is still free here, so the lost and reset passes must cope with a table
    // that has nothing in use.
    VeskSimple::OnLostGrids();
    VeskSimple::OnResetGrids();
    VeskAnimation::Finalize();
    VeskModel::Finalize();
    VeskSimple::FinalizeGrids();
    EXPECT_EQ(VeskAnimation::GetAnimations(), nullptr);
    EXPECT_EQ(VeskModel::GetModels(), nullptr);
    EXPECT_EQ(VeskSimple::GetGrids(), nullptr);
    VeskAnimation::Finalize();
    VeskModel::Finalize();
}

TEST(ModelKinds, FourDistinctRecords) {
    // Parallel to names: entry i of one array belongs to entry i of the other, so keep the two in
    // the same order.
    const CKindRecord* kinds[] = {&LibModel::kFrameKind, &LibModel::kBaseMeshKind,
                                  &LibModel::kMaterialKind, &LibModel::kAnimationSetKind};
    const char* names[] = {"LibModel::CFrame", "LibModel::CBaseMesh", "LibModel::CMaterial",
                           "LibModel::AnimasionSet"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(kinds[i]->GetName(), names[i]);
        // All 16 ordered pairs are tried, so equality must hold for the 4 on the diagonal and fail
        // both ways round for the other 12. Child lookups choose by kind, and two equal records
        // would let them return an object of the wrong type.
        for (int j = 0; j < 4; ++j) EXPECT_EQ(kinds[i]->IsEqual(*kinds[j]), i == j);
    }
}

}  // namespace
