// The layer tables and history without pictures: depth order, re-ordering, and what releasing
// leaves in the history.
#include "engine/display/layer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class LayerTable : public ::testing::Test {
  protected:
    void TearDown() override { QVLayer::ReleaseAll(false); }

    QVLayerHandle Empty(const char* name, uint32_t depth) {
        QVLayerHandle h;
        EXPECT_TRUE(QVLayer::CreateFromFile(h, name, nullptr, depth, nullptr, 0, 0));
        return h;
    }
    static std::vector<std::string> DrawOrder() {
        std::vector<std::string> out;
        for (auto& [depth, h] : QVLayer::State().depths) out.push_back(h->first);
        return out;
    }
    static std::vector<std::pair<uint32_t, std::string>> History() {
        std::vector<std::pair<uint32_t, std::string>> out;
        for (const auto& r : QVLayer::State().history) out.emplace_back(r.kind, r.secondName);
        return out;
    }
};

// Equal depths draw in the order they were put there; a depth change goes over its new peers.
TEST_F(LayerTable, DepthOrderAndReordering) {
    QVLayerHandle a = Empty("a", 100);
    Empty("b", 100);
    Empty("c", 5);
    EXPECT_EQ(DrawOrder(), (std::vector<std::string>{"c", "a", "b"}));
    ASSERT_TRUE(QVLayer::SetDepth(a, 100));
    EXPECT_EQ(DrawOrder(), (std::vector<std::string>{"c", "b", "a"}));
    QVLayerHandle dup;
    EXPECT_FALSE(QVLayer::CreateFromFile(dup, "a", nullptr, 1, nullptr, 0, 0));
    EXPECT_EQ(QVLayer::State().layers.size(), 3u);
}

// A layer nothing was made from leaves no trace; one that served another keeps its records and
// gains a release record.
TEST_F(LayerTable, ReleasePrunesTheHistory) {
    QVLayerHandle a = Empty("a", 0), b;
    ASSERT_TRUE(QVLayer::SetDepth(a, 3));
    ASSERT_TRUE(QVLayer::CreateFromLayerRect(b, "b", a, nullptr, 1));
    QVLayerHandle c = Empty("c", 2);
    QVLayer::SetDepth(c, 4);
    QVLayer::Delete(c, false, true);
    using H = std::vector<std::pair<uint32_t, std::string>>;
    EXPECT_EQ(History(), (H{{kHistEmpty, "a"}, {kHistDepth, "a"}, {kHistRect, "b"}}));
    QVLayer::Delete(a, false, true);
    EXPECT_EQ(History(),
              (H{{kHistEmpty, "a"}, {kHistDepth, "a"}, {kHistRect, "b"}, {kHistRelease, "a"}}));
    QVLayer::Delete(b, false, true);
    EXPECT_EQ(History(), (H{{kHistEmpty, "a"}, {kHistDepth, "a"}, {kHistRelease, "a"}}));
    EXPECT_TRUE(QVLayer::State().depths.empty());
    EXPECT_TRUE(QVLayer::State().ids.empty());
}

}  // namespace

namespace {

// Moves count frames at 60 a second: the value after n frames, and the end lands exactly.
TEST_F(LayerTable, MovesStepByFrameAndEndOnTheirTargets) {
    QVLayerHandle a = Empty("a", 0);
    QVTexture& t = *a->second;
    QVLayer::MoveAlpha(t, 500, 0.0, 255.0);  // 8.5 a frame
    QVLayer::MovePosition(a, 1000, VESKRECT{60, -30, 0, 0});
    QVLayer::Rotate(a, 90, 1000, false);  // 16383 units over 60 frames
    for (int f = 0; f < 10; ++f) t.Execute();
    EXPECT_DOUBLE_EQ(t.alpha, 85.0);
    EXPECT_FLOAT_EQ(t.position.x, 10.0f);
    EXPECT_FLOAT_EQ(t.position.y, -5.0f);
    for (int f = 10; f < 61; ++f) t.Execute();
    EXPECT_DOUBLE_EQ(t.alpha, 255.0);
    EXPECT_FLOAT_EQ(t.position.x, 60.0f);
    EXPECT_FLOAT_EQ(t.position.y, -30.0f);
    EXPECT_DOUBLE_EQ(t.angle, 16383.0);
    EXPECT_FALSE(t.IsMoving());
    // No time, or a time shorter than a frame: at once.
    for (int32_t time : {0, 10}) {
        QVLayer::MoveAlpha(t, time, 255.0, 0.0);
        QVLayer::MovePosition(a, time, VESKRECT{1, 2, 3, 4});
        EXPECT_DOUBLE_EQ(t.alpha, 0.0);
        EXPECT_FLOAT_EQ(t.position.w, 3.0f);
        EXPECT_FALSE(t.alphaMove || t.positionMove);
    }
}

}  // namespace
