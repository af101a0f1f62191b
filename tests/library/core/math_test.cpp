// Table trigonometry and the random generator.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>

#include "library/core/vesk_math.h"
#include "library/core/vesk_rand.h"

namespace {

TEST(VeskMath, SineTableIsSinglePrecision) {
    EXPECT_EQ(VeskMath::Sin(0), 0.0f);
    EXPECT_EQ(VeskMath::Sin(0x4000), 1.0f);
    EXPECT_FLOAT_EQ(VeskMath::Sin(0x8000), -8.742278e-8f);
    EXPECT_EQ(VeskMath::Sin(0xC000), -1.0f);
    EXPECT_EQ(VeskMath::Sin(0x12345), VeskMath::Sin(0x2345));  // low 16 bits only
    EXPECT_EQ(VeskMath::Cos(0xC000), VeskMath::Sin(0));
    EXPECT_EQ(VeskMath::Cos(0), 1.0f);
    EXPECT_EQ(VeskMath::Cos(0x2000), VeskMath::Sin(0x6000));
}

TEST(VeskMath, Atan2Table) {
    struct Case {
        float x, y;
        uint32_t angle;
    };
    const Case cases[] = {
        {1, 1, 0x1FFF},  {0, 0, 0x4000},  {-1, 0, 0x8000},      {0, -1, 0xC000},  {1, -1, 0xE001},
        {1, 0, 0},       {0, 5, 0x4000},  {-1, 1, 0x6001},      {-1, -1, 0x9FFF}, {2, 1, 0x12E4},
        {1, 2, 0x2D1C},  {-1, 2, 0x52E4}, {-2, 1, 0x6D1C},      {-2, -1, 0x92E4}, {-1, -2, 0xAD1C},
        {1, -2, 0xD2E4}, {2, -1, 0xED1C}, {10000, -1, 0x10000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VeskMath::Atan2(c.x, c.y), c.angle) << c.x << ", " << c.y;
    }
}

TEST(VeskMath, Atan2StaysInsideTheTableForExtremeInput) {
    const float inf = INFINITY;
    EXPECT_EQ(VeskMath::Atan2(inf, inf), 0u);  // inf / inf is not a number: index 0
    EXPECT_EQ(VeskMath::Atan2(NAN, 1.0f), 0u);
    EXPECT_EQ(VeskMath::Atan2(1e-38f, 1e38f), 0x4000u);
}

TEST(VeskMath, RotatePointUsesTheTables) {
    VESKPOINT p{2.0f, 0.0f};
    VeskMath::RotatePoint(&p, 0x4000);
    EXPECT_FLOAT_EQ(p.x, 2.0f * VeskMath::Cos(0x4000));
    EXPECT_EQ(p.y, 2.0f);
    VeskMath::RotatePoint(&p, 0x4000);
    EXPECT_EQ(p.x, -2.0f);
}

TEST(VeskRand, MatchesTheReferenceSequence) {
    VeskRand::Seed(5489);
    std::mt19937 reference(5489);
    EXPECT_EQ(VeskRand::GetInt32(), 3499211612u);
    reference();
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(VeskRand::GetInt32(), reference()) << i;
}

// The first draws after the reference seed are 3499211612, 581869302, 3890346734, 3586334585,
// 545404204, 4161255391, 3922919429 and 949333985. An integer is the minimum plus half the draw
// modulo the range's size; a float takes the draw modulo 100000001 as a share of 100000000 of
// the range. The expectations below are worked out from those draws by hand.
TEST(VeskRand, RangesFromTheReferenceDraws) {
    VeskRand::Seed(5489);
    for (int32_t expected : {0, 4, 2, 1, -1, 0, 2, 5}) EXPECT_EQ(VeskRand::GetInt(-3, 7), expected);

    // 99211578 / 1e8, 81869297 / 1e8, ... as single-precision values.
    VeskRand::Seed(5489);
    for (float expected : {0.992115736f, 0.818692982f, 0.90346694f, 0.863345504f, 0.454041988f,
                           0.612553537f, 0.229193896f, 0.493339747f}) {
        EXPECT_EQ(VeskRand::GetFloat(0.0f, 1.0f), expected);
    }
    VeskRand::Seed(5489);
    EXPECT_FLOAT_EQ(VeskRand::GetFloat(2.0f, 6.0f), 5.96846312f);
    EXPECT_FLOAT_EQ(VeskRand::GetFloat(-1.0f, 1.0f), 0.63738594f);

    // The widest range: the halved draw is never negative, so the sum stays inside the range.
    VeskRand::Seed(5489);
    EXPECT_EQ(VeskRand::GetInt(INT_MIN, INT_MAX), -397877842);
    EXPECT_EQ(VeskRand::GetInt(INT_MIN, INT_MAX), -1856548997);
}

// Over many draws every value of a small range occurs, both ends included, about equally often;
// floats stay inside their range and average its middle. A range of one value gives that value,
// an empty one (maximum below minimum) its minimum.
TEST(VeskRand, DrawsCoverTheirRangeEvenly) {
    VeskRand::Seed(12345);
    int counts[11] = {};
    for (int i = 0; i < 11000; ++i) {
        const int32_t v = VeskRand::GetInt(-3, 7);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 7);
        ++counts[v + 3];
    }
    for (int value = 0; value < 11; ++value) {
        EXPECT_GT(counts[value], 850) << value - 3;
        EXPECT_LT(counts[value], 1150) << value - 3;
    }
    for (int i = 0; i < 20; ++i) EXPECT_EQ(VeskRand::GetInt(5, 5), 5);
    EXPECT_EQ(VeskRand::GetInt(5, 4), 5);

    double sum = 0;
    for (int i = 0; i < 10000; ++i) {
        const float v = VeskRand::GetFloat(2.0f, 6.0f);
        ASSERT_GE(v, 2.0f);
        ASSERT_LE(v, 6.0f);
        sum += v;
    }
    EXPECT_NEAR(sum / 10000, 4.0, 0.05);
}

}  // namespace
