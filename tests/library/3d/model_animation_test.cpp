// Model animation and frames: X files of our own fixtures read into frame trees and animation
// sets (no device: the frames and sets need none), then sampled, blended and multiplied down
// the tree at known times against hand-worked transforms.
#include "library/3d/model_animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "library/3d/animation.h"
#include "library/3d/frame.h"
#include "library/3d/mesh.h"
#include "library/3d/model.h"
#include "library/3d/model_ex.h"
#include "library/3d/model_kind.h"
#include "tests/support/xfile_writer.h"

namespace {

using xfixture::Keys;
using xfixture::Make;
using xfixture::Object;
using xfixture::Reference;

struct Form {
    const char* name;
    std::string (*write)(const std::vector<Object>&);
};
const Form kForms[] = {{"text", xfixture::Text}, {"binary", xfixture::Binary}};

class ModelAnimationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(VeskAnimation::Initialize());
        manager_ = new CModelMgr(nullptr);
    }
    void TearDown() override {
        manager_->ReleaseObjects();
        manager_->Release();
        VeskAnimation::Finalize();
    }

    CModel* Load(const std::vector<Object>& objects, const Form& form = kForms[0]) {
        const std::string bytes = form.write(objects);
        return manager_->CreateFromMemory(bytes.data(), bytes.size(), 2, 0, 12, 0);
    }
    static CFrame* Frame(CModel* model, const char* name) {
        const int32_t index = model->FindFrame(name);
        return index < 0 ? nullptr : model->GetFrameTable()[index];
    }

    CModelMgr* manager_ = nullptr;
};

void ExpectRow(const CMatrix& m, int row, float x, float y, float z, const char* what) {
    EXPECT_NEAR(m.At(row, 0), x, 1e-5) << what << " row " << row;
    EXPECT_NEAR(m.At(row, 1), y, 1e-5) << what << " row " << row;
    EXPECT_NEAR(m.At(row, 2), z, 1e-5) << what << " row " << row;
}

// Frames without meshes: the arm's two bones under a root, and its animation set.
std::vector<Object> Bones() {
    Object root = Make("Frame", "ArmRoot");
    Object upper = Make("Frame", "Upper");
    upper.Child(xfixture::Translation(0, 0, 0));
    Object fore = Make("Frame", "Fore");
    fore.Child(xfixture::Translation(1, 0, 0));
    upper.Child(fore);
    root.Child(upper);
    return {root, xfixture::ArmAnimation()};
}

// The arm's set played at known times in both forms: the forearm turns a quarter turn about z
// over 10 ticks (the file's quaternion turns x towards -y in our row-vector form), the upper
// arm moves 4 along x and grows to 3 over 20. World transforms multiply down the tree.
TEST_F(ModelAnimationTest, ArmSetPosesTheFramesAtKnownTimes) {
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        CModel* model = Load(Bones(), form);
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->GetFrameCount(), 3u);
        EXPECT_STREQ(model->GetFrameTable()[0]->GetName(), "ArmRoot");
        EXPECT_STREQ(model->GetFrameTable()[1]->GetName(), "Upper");
        EXPECT_STREQ(model->GetFrameTable()[2]->GetName(), "Fore");
        EXPECT_EQ(model->GetMeshCount(), 0u);
        ASSERT_EQ(model->GetAnimationSetCount(), 1u);
        EXPECT_EQ(model->FindAnimationSet("Bend"), 0);
        EXPECT_EQ(model->GetAnimationLength(0), 20u);  // the upper arm's, read last
        EXPECT_EQ(model->GetAnimationLength(1), 0u);
        CFrame* upper = Frame(model, "Upper");
        CFrame* fore = Frame(model, "Fore");
        ASSERT_TRUE(upper && fore);
        EXPECT_EQ(fore->FindAnimation("Fore"), 0u);
        EXPECT_EQ(fore->FindAnimation("Upper"), 0xFFFFFFFFu);
        CBaseObject* found = nullptr;
        EXPECT_FALSE(fore->GetChildByName("Upper", &LibModel::kAnimationSetKind, &found));
        EXPECT_FALSE(fore->GetChildByIndex(0, &LibModel::kFrameKind, &found));
        ASSERT_TRUE(fore->GetChildByIndex(0, &LibModel::kAnimationSetKind, &found));
        EXPECT_STREQ(found->GetName(), "Fore");
        found->Release();

        // The loader leaves the model posed at time 0: the rest pose.
        ExpectRow(fore->GetWorldMatrix(), 0, 1, 0, 0, "fore at 0");
        ExpectRow(fore->GetWorldMatrix(), 3, 1, 0, 0, "fore at 0");

        CMatrix identity;
        identity.Identity();
        model->Animate(10, 10, VeskAnimation::kLinear);
        model->UpdateMatrix(identity);
        ExpectRow(upper->GetAnimatedMatrix(), 0, 2, 0, 0, "upper at 10");
        ExpectRow(upper->GetAnimatedMatrix(), 3, 2, 0, 0, "upper at 10");
        ExpectRow(fore->GetAnimatedMatrix(), 0, 0, -1, 0, "fore at 10");
        ExpectRow(fore->GetAnimatedMatrix(), 1, 1, 0, 0, "fore at 10");
        ExpectRow(fore->GetAnimatedMatrix(), 3, 1, 0, 0, "fore at 10 keeps its place");
        ExpectRow(fore->GetWorldMatrix(), 0, 0, -2, 0, "fore's world at 10");
        ExpectRow(fore->GetWorldMatrix(), 3, 4, 0, 0, "fore's world at 10");

        // Halfway through the turn: the slerp's eighth turn.
        const float h = std::sqrt(0.5f);
        model->Animate(5, 5, VeskAnimation::kLinear);
        ExpectRow(fore->GetAnimatedMatrix(), 0, h, -h, 0, "fore at 5");
        // Past the last key the last quaternion holds exactly.
        model->Animate(25, 25, VeskAnimation::kLinear);
        ExpectRow(fore->GetAnimatedMatrix(), 0, 0, -1, 0, "fore at 25");
        model->Release();
    }
}

// Rotation keys of no turn give the conjugated quaternions (0, 0, 0, 1) twice with a third
// equal entry, and the rotation curve maps a key's time to its index. The set's length is the
// largest time of all its animations, though the one read last (whose key block has a name of
// its own) ends sooner.
TEST_F(ModelAnimationTest, KeysIntoCurvesAndQuaternions) {
    Object frame = Make("Frame", "F");
    Object a = Make("Animation");
    a.Child(Reference("F"));
    a.Child(Keys(0, {{0, {1, 0, 0, 0}}, {10, {1, 0, 0, 0}}}));
    a.Child(Keys(2, {{40, {0, 0, 0}}}));
    Object b = Make("Animation");
    b.Child(Reference("F"));
    Object named = Keys(2, {{0, {0, 0, 0}}, {25, {1, 0, 0}}});
    named.name = "pos";  // as exporters write them: still a key block, not the frame's name
    b.Child(named);
    Object set = Make("AnimationSet", "S");
    set.Child(a).Child(b);
    CModel* model = Load({frame, set});
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetAnimationLength(0), 40u);
    auto* animation = static_cast<CAnimation*>(model->GetAnimationSet(0)->GetChild());
    ASSERT_NE(animation, nullptr);
    EXPECT_STREQ(animation->GetName(), "F");
    const float* q = animation->GetQuaternions();
    ASSERT_NE(q, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(q[4 * i + 0], -0.0f);
        EXPECT_EQ(q[4 * i + 3], 1.0f) << i;
    }
    EXPECT_EQ(VeskAnimation::GetValue(animation->GetTrack(CAnimation::kRotation), 10,
                                      VeskAnimation::kLinear, -1),
              1.0f);
    EXPECT_EQ(animation->GetTrack(CAnimation::kScaleX), VeskAnimation::kNone);
    auto* second = static_cast<CAnimation*>(animation->GetSibling());
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetName(), "F");
    EXPECT_NE(second->GetTrack(CAnimation::kPositionX), VeskAnimation::kNone);
    model->Release();
}

// A frame's own scale stays with animations that leave it out; a matrix key's scale is the
// scale drawn (the axis lengths, not their reciprocals).
TEST_F(ModelAnimationTest, MissingPartsComeFromTheFrame) {
    const float scaled[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 7, 8, 9, 1};
    Object moved = Make("Frame", "Moved");
    moved.Child(xfixture::Matrix(scaled));
    Object grown = Make("Frame", "Grown");
    grown.Child(xfixture::Matrix(scaled));
    Object keyed = Make("Frame", "Keyed");
    Object root = Make("Frame", "Root");
    root.Child(moved).Child(grown).Child(keyed);
    Object a = Make("Animation");
    a.Child(Reference("Moved"));
    a.Child(Keys(2, {{0, {1, 2, 3}}, {10, {1, 2, 3}}}));
    Object b = Make("Animation");
    b.Child(Reference("Grown"));
    b.Child(Keys(1, {{0, {3, 3, 3}}}));
    Object c = Make("Animation");
    c.Child(Reference("Keyed"));
    const float key[16] = {0, 3, 0, 0, -3, 0, 0, 0, 0, 0, 3, 0, 4, 5, 6, 1};
    std::vector<float> values(key, key + 16);
    c.Child(Keys(4, {{0, values}}));
    Object set = Make("AnimationSet");
    set.Child(a).Child(b).Child(c);
    CModel* model = Load({root, set});
    ASSERT_NE(model, nullptr);
    CFrame* m = Frame(model, "Moved");
    EXPECT_EQ(m->GetScale().x, 2.0f);
    ExpectRow(m->GetAnimatedMatrix(), 0, 2, 0, 0, "position keys keep the scale");
    ExpectRow(m->GetAnimatedMatrix(), 3, 1, 2, 3, "position keys");
    CFrame* g = Frame(model, "Grown");
    ExpectRow(g->GetAnimatedMatrix(), 1, 0, 3, 0, "scale keys");
    ExpectRow(g->GetAnimatedMatrix(), 3, 7, 8, 9, "scale keys keep the position");
    CFrame* k = Frame(model, "Keyed");
    ExpectRow(k->GetAnimatedMatrix(), 0, 0, 3, 0, "matrix key");
    ExpectRow(k->GetAnimatedMatrix(), 1, -3, 0, 0, "matrix key");
    ExpectRow(k->GetAnimatedMatrix(), 3, 4, 5, 6, "matrix key");
    model->Release();
}

// Two sets of one frame blended: positions and scales mix linearly; weight 1 with B missing
// leaves the frame at rest; a table whose chosen entries are empty gives the local transform;
// a frame with no table is not touched, nor is anything below it.
TEST_F(ModelAnimationTest, BlendingTwoSets) {
    Object root = Make("Frame", "Root");
    root.Child(Make("Frame", "F").Child(xfixture::Translation(0, 7, 0)));
    auto setOf = [](const char* name, float x, float s) {
        Object a = Make("Animation");
        a.Child(Reference("F"));
        a.Child(Keys(2, {{0, {x, 0, 0}}}));
        a.Child(Keys(1, {{0, {s, s, s}}}));
        return Make("AnimationSet", name).Child(a);
    };
    CModel* model = Load({root, setOf("A", 0, 1), setOf("B", 10, 3), Make("AnimationSet", "C")});
    ASSERT_NE(model, nullptr);
    CFrame* f = Frame(model, "F");
    ASSERT_EQ(f->GetAnimationCount(), 3u);
    struct Case {
        uint32_t a, b;
        float w;
        float x, y, scale;
    } cases[] = {
        {0, 1, 0.5f, 5, 0, 2}, {0, 1, 0.0f, 0, 0, 1},   {0, 1, 1.0f, 10, 0, 3},
        {0, 2, 1.0f, 0, 7, 1}, {2, 1, 0.25f, 10, 0, 3}, {2, 2, 0.5f, 0, 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.w);
        f->SetAnimation(c.a, c.b, c.w);
        model->Animate(0, 0, VeskAnimation::kLinear);
        ExpectRow(f->GetAnimatedMatrix(), 0, c.scale, 0, 0, "scale");
        ExpectRow(f->GetAnimatedMatrix(), 3, c.x, c.y, 0, "position");
    }
    model->Release();

    // Without sets no frame has a table: Animate leaves every transform as it is.
    model = Load({root});
    ASSERT_NE(model, nullptr);
    f = Frame(model, "F");
    EXPECT_EQ(f->GetAnimationCount(), 0u);
    ExpectRow(f->GetAnimatedMatrix(), 3, 0, 7, 0, "without sets");
    f->SetAnimation(0, 1, 0.5f);
    model->Animate(5, 5, VeskAnimation::kLinear);
    ExpectRow(f->GetAnimatedMatrix(), 3, 0, 7, 0, "without sets, animated");
    model->Release();
}

// A frame keeps the first mesh it is given; the world transform is the product of the animated
// transforms from the frame up to the root, its own first.
TEST_F(ModelAnimationTest, FrameTreeByHand) {
    auto* root = new CFrame;
    auto* child = new CFrame;
    const float turn[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
    const float move[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    root->SetTransform(turn);
    child->SetTransform(move);
    root->AddFrame(child);
    CMatrix identity;
    identity.Identity();
    root->UpdateMatrix(identity, identity);
    ExpectRow(child->GetWorldMatrix(), 3, 5, 1, 0, "child's origin");
    ExpectRow(child->GetWorldMatrix(), 0, 0, 1, 0, "child's x axis");

    auto* first = new CMesh(2, 0);
    auto* second = new CMesh(2, 0);
    EXPECT_TRUE(root->SetMesh(first));
    EXPECT_FALSE(root->SetMesh(second));
    EXPECT_EQ(root->GetMesh(), first);
    second->Release();
    CFrame* frames[4];
    uint32_t n = 0;
    root->CollectFrames(frames, &n, 4);
    EXPECT_EQ(n, 2u);
    n = 0;
    root->CollectFrames(frames, &n, 1);
    EXPECT_EQ(n, 1u);
    root->Release();
}

// A set lasts as long as its longest animation, whatever the order they are read in and
// whatever their key types (a type we do not animate still has its times); an animation of one
// key at time 0 read last, as exporters write a bone that does not move, leaves the length of
// the others. The frame the long animation moves is where its keys put it at two times.
TEST_F(ModelAnimationTest, ASetIsAsLongAsItsLongestAnimation) {
    auto animation = [](const char* frame, Object keys) {
        Object a = Make("Animation");
        a.Child(Reference(frame));
        a.Child(std::move(keys));
        return a;
    };
    const Object walk = animation("A", Keys(2, {{0, {0, 0, 0}}, {30, {6, 0, 0}}}));
    const Object still = animation("B", Keys(2, {{0, {1, 0, 0}}}));
    struct Case {
        const char* what;
        std::vector<Object> animations;
        uint32_t length;
    } cases[] = {
        {"one key at 0 read last", {walk, still}, 30},
        {"one key at 0 read first", {still, walk}, 30},
        {"a key type we do not animate", {walk, animation("B", Keys(3, {{50, {1}}}))}, 50},
        {"a key type past the matrices", {walk, animation("B", Keys(7, {{60, {1, 2}}}))}, 60},
        {"only one key at 0", {still}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object set = Make("AnimationSet", "S");
        for (const Object& a : c.animations) set.Child(a);
        for (const Form& form : kForms) {
            SCOPED_TRACE(form.name);
            CModel* model = Load({Make("Frame", "A"), Make("Frame", "B"), set}, form);
            ASSERT_NE(model, nullptr);
            EXPECT_EQ(model->GetFrameCount(), 2u);
            EXPECT_EQ(model->GetAnimationLength(0), c.length);
            CMatrix identity;
            identity.Identity();
            const bool walks = c.length == 30 || c.length >= 50;
            for (float time : {15.0f, 30.0f}) {
                model->Animate(time, time, VeskAnimation::kLinear);
                model->UpdateMatrix(identity);
                ExpectRow(Frame(model, "A")->GetWorldMatrix(), 3, walks ? time / 5 : 0, 0, 0, "A");
            }
            model->Release();
        }
    }
}

// A model still sampled after the key-frame table is gone (the library's end frees it before
// the models it made) keeps its rotations at rest instead of reading the freed table.
TEST_F(ModelAnimationTest, SamplingAfterTheTableIsGone) {
    CModel* model = Load(Bones());
    ASSERT_NE(model, nullptr);
    VeskAnimation::Finalize();
    CMatrix identity;
    identity.Identity();
    model->Animate(10, 10, VeskAnimation::kLinear);
    model->UpdateMatrix(identity);
    ExpectRow(Frame(model, "Fore")->GetAnimatedMatrix(), 0, 1, 0, 0, "fore at rest");
    model->Release();
    ASSERT_TRUE(VeskAnimation::Initialize());
}

}  // namespace
