// Animations without pictures: which frame each update shows, passes and stops, moves of the
// frames' rectangles, and what deleting a layer or an animation leaves behind.
#include "engine/display/animation.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/display/image.h"
#include "engine/script/system.h"

namespace {

class Animation : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QVLayer::CreateFromFile(layer_, "L", nullptr, 0, nullptr, 0, 0));
    }
    void TearDown() override {
        QVAnimation::ReleaseAll(false);
        QVLayer::ReleaseAll(false);
        QVAnimation::ResetIdCounter();
    }

    // Frame k cuts from x = 10 k and stands at x = 100 k; durations in updates.
    QVAnimationHandle Make(const char* name, const std::vector<uint32_t>& durations) {
        QVAnimationFrames f;
        for (size_t k = 0; k < durations.size(); ++k) {
            f.cuts.push_back(VESKRECT{10.0f * k, 0, 10, 10});
            f.positions.push_back(VESKRECT{100.0f * k, 5, 10, 10});
            f.moveTimes.push_back(0);
            f.durations.push_back(durations[k]);
        }
        QVAnimationHandle h;
        EXPECT_TRUE(QVAnimation::Create(name, h, layer_, nullptr, 0, f));
        return h;
    }
    // The frame the layer shows (by its cut), after each of `updates` updates.
    std::vector<int> Shown(int updates) {
        std::vector<int> out;
        for (int u = 0; u < updates; ++u) {
            QVAnimation::Execute();
            out.push_back(static_cast<int>(layer_->second->cut.x / 10));
        }
        return out;
    }

    QVLayerHandle layer_;
};

// A frame of duration d stays d + 1 updates, frame 0 of the first pass only until the first
// update; the play count counts passes; the end keeps the last frame on the layer.
TEST_F(Animation, FramesStepByUpdateAndPassesEnd) {
    struct Case {
        const char* name;
        uint32_t plays;
        std::vector<int> shown;
        bool playingAfter;
    } cases[] = {
        {"once", 1, {1, 1, 1, 2, 2, 2, 2, 2}, false},
        {"twice", 2, {1, 1, 1, 2, 2, 0, 1, 1, 1, 2, 2, 2, 2}, false},
        {"endless", 0, {1, 1, 1, 2, 2, 0, 1, 1, 1, 2, 2, 0, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVAnimationHandle a = Make("a", {0, 2, 1});
        EXPECT_EQ(layer_->second->cut.x, 0.0f);
        QVAnimation::Play(*a->second, c.plays, 0);
        EXPECT_DOUBLE_EQ(layer_->second->alpha, 255.0);
        EXPECT_EQ(Shown(static_cast<int>(c.shown.size())), c.shown);
        EXPECT_EQ(a->second->playing, c.playingAfter);
        QVAnimation::Delete(a);
    }
}

// Stop at the end of the pass, stop at once, and pause twice going on where it halted.
TEST_F(Animation, StopAndPause) {
    QVAnimationHandle a = Make("a", {0, 0, 0});
    QVAnimationRecord& r = *a->second;
    QVAnimation::Play(r, 0, 0);
    EXPECT_EQ(Shown(1), (std::vector<int>{1}));
    r.stopAtEnd = true;
    EXPECT_EQ(Shown(3), (std::vector<int>{2, 2, 2}));
    EXPECT_FALSE(r.playing);

    QVAnimation::Play(r, 0, 0);
    EXPECT_EQ(Shown(2), (std::vector<int>{1, 2}));
    r.playing = !r.playing;  // animation_pause
    EXPECT_EQ(Shown(2), (std::vector<int>{2, 2}));
    r.playing = !r.playing;
    EXPECT_EQ(Shown(2), (std::vector<int>{0, 1}));
}

// Moves of all frames: a time below one frame does not move, time 0 lands at the next update,
// and a timed move ends with every frame on the target, however they stood before.
TEST_F(Animation, MovesTakeEveryFrameToTheTarget) {
    QVAnimationHandle a = Make("a", {0, 0});
    QVAnimationRecord& r = *a->second;
    const VESKRECT target{60, -30, 10, 10};
    QVAnimation::MovePosition(a, 10, target);
    EXPECT_EQ(r.moveFrames, 0u);
    QVAnimation::MovePosition(a, 0, target);
    QVAnimation::Execute();
    EXPECT_EQ(layer_->second->position.x, 60.0f);
    EXPECT_EQ(r.frames.positions[1].y, -30.0f);

    r.frames.positions[1] = VESKRECT{300, 300, 10, 10};
    QVAnimation::MovePosition(a, 500, VESKRECT{90, 0, 10, 10});  // 30 frames, x + 1 a frame
    for (int u = 0; u < 10; ++u) QVAnimation::Execute();
    EXPECT_FLOAT_EQ(layer_->second->position.x, 70.0f);
    for (int u = 10; u < 30; ++u) QVAnimation::Execute();
    for (const VESKRECT& p : r.frames.positions) {
        EXPECT_EQ(p.x, 90.0f);
        EXPECT_EQ(p.y, 0.0f);
    }
    EXPECT_EQ(r.moveFrames, 0u);
}

// Names: an animation wins over a layer of the same name; deleting either makes every picture
// naming it nothing, and an animation whose layer went does nothing at its updates.
TEST_F(Animation, DeletingClearsWhatNamesIt) {
    QVLayerHandle same;
    ASSERT_TRUE(QVLayer::CreateFromFile(same, "a", nullptr, 0, nullptr, 0, 0));
    QVAnimationHandle a = Make("a", {0, 0});
    QVImage image;
    ASSERT_TRUE(QVImage::Create("a", image));
    EXPECT_EQ(image.animation, &*a);
    EXPECT_EQ(image.layer, nullptr);
    EXPECT_EQ(QVAnimation::GetID(a), 0u);

    QVImage onLayer;
    ASSERT_TRUE(QVImage::Create("L", onLayer));
    EXPECT_TRUE(QVImage::Detach(onLayer, &*layer_, true));
    EXPECT_FALSE(QVImage::IsValid(onLayer));

    QVAnimation::Play(*a->second, 0, 0);
    QVLayer::Delete(layer_, false, true);
    EXPECT_FALSE(a->second->HasLayer());
    QVAnimation::Execute();                          // nothing to show on
    EXPECT_EQ(QVLayer::State().history.size(), 1u);  // "a" alone

    EXPECT_TRUE(QVImage::Detach(image, &*a, false));
    QVAnimation::Delete(a);
    EXPECT_TRUE(QVAnimation::Table().empty());
    EXPECT_TRUE(QVAnimation::Ids().empty());
}

}  // namespace

namespace {

// The mouse pointer keeps its picture (and the system cursor stays hidden) when some other
// layer goes; when its own goes, the system cursor comes back.
TEST_F(Animation, PointerPictureGoesOnlyWithItsOwnLayer) {
    QVLayerHandle other;
    ASSERT_TRUE(QVLayer::CreateFromFile(other, "Q", nullptr, 0, nullptr, 0, 0));
    ASSERT_TRUE(QVSystem::SetMousePointer("L"));
    EXPECT_FALSE(QVSystem::State().systemCursorShown);
    QVLayer::Delete(other, false, true);
    EXPECT_FALSE(QVSystem::State().systemCursorShown);
    QVLayer::Delete(layer_, false, true);
    EXPECT_TRUE(QVSystem::State().systemCursorShown);
}

}  // namespace

namespace {

// A copy cut from an animation draws through a layer of its own over the same picture, plays
// on from where the source stood, and takes that layer with it when released; the source and
// its layer stay.
TEST_F(Animation, CopyFromAnAnimationHasItsOwnLayer) {
    QVAnimationHandle a = Make("a", {0, 3});
    QVAnimation::Play(*a->second, 0, 0);
    QVAnimation::Execute();  // frame 1
    QVImage source, copy;
    ASSERT_TRUE(QVImage::Create("a", source));
    const VESKRECT part{0, 0, 5, 5};
    ASSERT_TRUE(QVImage::CreateFromImageRect(source, "b", &part, copy));
    ASSERT_NE(copy.animation, nullptr);
    QVAnimationRecord& b = *copy.animation->second;
    EXPECT_EQ(b.current, 1u);
    EXPECT_TRUE(b.playing);
    ASSERT_TRUE(b.HasLayer());
    EXPECT_NE(b.layer, layer_);
    EXPECT_EQ(b.layer->first[0], '#');
    EXPECT_EQ(QVLayer::State().layers.size(), 2u);
    QVAnimation::Delete(QVImage::AnimationOf(copy));
    EXPECT_EQ(QVLayer::State().layers.size(), 1u);
    EXPECT_TRUE(a->second->HasLayer());
    float rect[4];
    QVImage::GetRect(source, rect);
    EXPECT_EQ(rect[0], 100.0f);  // frame 1's position
}

}  // namespace
