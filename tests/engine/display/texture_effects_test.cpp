// Pixel effects on layer pictures, frame by frame, against pictures the tests work out on their
// own: colour reversal and mosaic exactly, blur within 1, wave shifts, circle cuts, mapping
// order, alpha masks, quake paths, the effect-off switch, bad sizes, and the history of effects
// replayed into the same picture.
#include <cmath>

#include "tests/engine/display/device_fixture.h"

namespace {

constexpr int kW = 16, kH = 12;

uint32_t Picture(int x, int y) {
    return 0xFF000000u | static_cast<uint32_t>((x * 13 + y * 7) & 0xFF) << 16 |
           static_cast<uint32_t>((x * 5 ^ y * 11) * 3 & 0xFF) << 8 |
           static_cast<uint32_t>((x * y * 3 + 40) & 0xFF);
}

bool Inside(int x, int y, const int r[4], int w, int h) {
    int rw = r[2] ? r[2] : w, rh = r[3] ? r[3] : h;
    return x >= r[0] && x < std::min(r[0] + rw, w) && y >= r[1] && y < std::min(r[1] + rh, h);
}

// Each colour byte c moved by trunc((255 - 2c) x frame / total) towards its inverse.
uint32_t Reversed(uint32_t p, int frame, int total) {
    uint32_t out = p & 0xFF000000u;
    for (int s = 0; s < 24; s += 8) {
        int c = static_cast<int>((p >> s) & 0xFF);
        int v = c + (255 - 2 * c) * frame / total;
        out |= static_cast<uint32_t>(v & 0xFF) << s;
    }
    return out;
}

// The n x n box from -trunc(s/2) around the pixel, outside pixels 0, averaged down.
uint32_t Boxed(const PixelFn& p, int x, int y, int n, int w, int h) {
    int a = n / 2;
    uint64_t sum[4] = {0, 0, 0, 0};
    for (int dy = -a; dy < n - a; ++dy)
        for (int dx = -a; dx < n - a; ++dx) {
            int sx = x + dx, sy = y + dy;
            if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
            uint32_t v = p(sx, sy);
            for (int c = 0; c < 4; ++c) sum[c] += (v >> (8 * c)) & 0xFF;
        }
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) out |= static_cast<uint32_t>(sum[c] / (n * n)) << (8 * c);
    return out;
}

class TextureEffects : public DeviceTest {
  protected:
    QVLayerHandle MakePicture(const char* name = "p") { return Layer(name, kW, kH, Picture); }
    static std::vector<uint32_t> Of(QVLayerHandle h) { return Pixels(h->second->image); }
    static void Frames(QVTexture& t, int n) {
        for (int k = 0; k < n; ++k) t.Execute();
    }
};

// 50 ms is 3 frames: the rectangle moves a third of the way each frame and ends inverted; a
// time of 0 inverts at the first frame instead of dividing 0 by 0.
TEST_F(TextureEffects, ColorReversalMovesToTheInverseOverItsFrames) {
    QVLayerHandle h = MakePicture();
    QVTexture& t = *h->second;
    const int rect[4] = {2, 3, 5, 4};
    ASSERT_TRUE(QVLayer::ColorReverse(h, rect, 50));
    EXPECT_EQ(Mismatches(Of(h), kW, kH, Picture, 0, "start"), 0);  // nothing before a frame
    for (int frame = 1; frame <= 3; ++frame) {
        EXPECT_TRUE(t.Execute() & kTexColorReverse);
        auto want = [&](int x, int y) {
            return Inside(x, y, rect, kW, kH) ? Reversed(Picture(x, y), frame, 3) : Picture(x, y);
        };
        EXPECT_EQ(Mismatches(Of(h), kW, kH, want, 0, "frame"), 0) << "frame " << frame;
    }
    EXPECT_FALSE(t.colorReverse);
    EXPECT_TRUE(t.backup.empty());

    ASSERT_TRUE(QVLayer::ColorReverse(h, nullptr, 0));
    t.Execute();
    EXPECT_FALSE(t.colorReverse);
    auto twice = [&](int x, int y) {
        uint32_t p = Inside(x, y, rect, kW, kH) ? Reversed(Picture(x, y), 3, 3) : Picture(x, y);
        return Reversed(p, 1, 1);
    };
    EXPECT_EQ(Mismatches(Of(h), kW, kH, twice, 0, "at once"), 0);
}

// Blocks from the rectangle's corner, each the pixel a quarter block in (kept inside the
// rectangle): exactly, at the first frame of a time of 0 and part-way through a timed one.
TEST_F(TextureEffects, MosaicBlocksTakeTheirQuarterPixel) {
    struct Case {
        int rect[4], bw, bh, time, frames, wantW, wantH;
    } cases[] = {
        {{0, 0, 0, 0}, 8, 8, 0, 1, 8, 8},    // 17-wide image below: last column 1 wide
        {{3, 2, 9, 7}, 3, 2, 0, 1, 3, 2},    // a rectangle inside
        {{0, 0, 0, 0}, 4, 6, 100, 2, 2, 3},  // 6 frames: width 1 + 2 x 4/6, height 1 + 2 x 1
        {{0, 0, 0, 0}, 4, 6, 100, 9, 4, 6},  // the last frame lands on the block size
        {{-5, -5, 100, 100}, 100000, 100000, 0, 1, 100000, 100000},  // beyond the picture: one
                                                                     // block
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string name = "m" + std::to_string(n++);
        QVLayerHandle h = Layer(name.c_str(), 17, 10, Picture);
        QVTexture& t = *h->second;
        ASSERT_TRUE(QVLayer::StartMosaic(h, c.rect, c.bw, c.bh, c.time));
        Frames(t, c.frames);
        int r[4] = {std::max(c.rect[0], 0), std::max(c.rect[1], 0), 0, 0};
        int right = c.rect[2] ? std::min(c.rect[0] + c.rect[2], 17) : 17;
        int bottom = c.rect[3] ? std::min(c.rect[1] + c.rect[3], 10) : 10;
        r[2] = right - r[0];
        r[3] = bottom - r[1];
        auto want = [&](int x, int y) {
            if (!Inside(x, y, r, 17, 10)) return Picture(x, y);
            int bx = r[0] + (x - r[0]) / c.wantW * c.wantW,
                by = r[1] + (y - r[1]) / c.wantH * c.wantH;
            return Picture(std::min(bx + c.wantW / 4, right - 1),
                           std::min(by + c.wantH / 4, bottom - 1));
        };
        EXPECT_EQ(Mismatches(Of(h), 17, 10, want, 0, name.c_str()), 0) << name;
    }
}

// The box blur against a plain sum over the box, edges darkening (outside pixels count as 0);
// strength 1 leaves the picture.
TEST_F(TextureEffects, BlurAveragesItsBoxWithinOne) {
    struct Case {
        int rect[4], strength, time, frames;
    } cases[] = {
        {{0, 0, 0, 0}, 3, 0, 1},   {{0, 0, 0, 0}, 4, 0, 1},  // a box from -2 to +1
        {{4, 2, 6, 5}, 5, 0, 1},   {{0, 0, 0, 0}, 1, 0, 1},
        {{0, 0, 0, 0}, 5, 100, 3},  // 6 frames: 1 + 3 x 5/6 = 3.5, box 3
        {{0, 0, 0, 0}, 40, 0, 1},   // a box far wider than the picture
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string name = "b" + std::to_string(n++);
        QVLayerHandle h = MakePicture(name.c_str());
        ASSERT_TRUE(QVLayer::StartBlur(h, c.rect, c.strength, c.time));
        Frames(*h->second, c.frames);
        int box = c.time ? 3 : c.strength;
        auto want = [&](int x, int y) {
            return Inside(x, y, c.rect, kW, kH) ? Boxed(Picture, x, y, box, kW, kH) : Picture(x, y);
        };
        EXPECT_EQ(Mismatches(Of(h), kW, kH, want, 1, name.c_str()), 0) << name;
    }
}

// Row r shifts by trunc(amplitude x sin((phase + r) x 360 / length degrees)), the uncovered side
// transparent black; a wave length of 0 leaves the picture.
TEST_F(TextureEffects, WaveShiftsEachRowBySine) {
    QVLayerHandle h = MakePicture();
    QVTexture& t = *h->second;
    const float still[3] = {0, 0, 0};
    const int32_t target[3] = {5, 10, 1};
    ASSERT_TRUE(t.StartWave(5, 10, 1, still, target, 0, 0, 0, 0));
    auto want = [](int x, int y) -> uint32_t {
        double degrees = 36.0 * (1 + y);
        int64_t units = static_cast<int64_t>(degrees * 65535.0 / 360.0) & 0xFFFF;
        int shift = static_cast<int>(5.0 * std::sin(units * 2.0 * M_PI / 65536.0));
        int from = x - shift;
        return from >= 0 && from < kW ? Picture(from, y) : 0u;
    };
    EXPECT_EQ(Mismatches(Of(h), kW, kH, want, 0, "wave"), 0);
    t.Execute();  // the last frame: the targets again, and the end
    EXPECT_FALSE(t.wave);

    // A wave settling to a length of 0 (as an in-transition does) ends on the still picture.
    QVLayerHandle flat = MakePicture("flat");
    const float settle[3] = {0, -10, 0};
    const int32_t none[3] = {5, 0, 1};
    ASSERT_TRUE(flat->second->StartWave(5, 10, 1, settle, none, 0, 0, 0, 0));
    std::vector<uint32_t> still_picture;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) still_picture.push_back(Picture(x, y));
    EXPECT_NE(Of(flat), still_picture);
    flat->second->Execute();
    EXPECT_EQ(Mismatches(Of(flat), kW, kH, Picture, 0, "length 0"), 0);
    // An amplitude wider than the picture clears every moved row and reads nothing outside.
    const int32_t wide[3] = {1000000, 10, 1};
    ASSERT_TRUE(flat->second->StartWave(1000000, 10, 1, still, wide, 0, 0, 0, 0));
}

// The ellipse is cut out transparent; radii of 0 cut nothing.
TEST_F(TextureEffects, CircleCutsItsEllipse) {
    QVLayerHandle h = MakePicture();
    QVTexture& t = *h->second;
    ASSERT_TRUE(t.StartCircle(8, 6, 5, 3, 0, 0, 0, 0, 0, 0, 0, 0));
    auto want = [](int x, int y) {
        double dx = (8.0 - x) / 5.0, dy = (6.0 - y) / 3.0;
        return dx * dx + dy * dy <= 1.0 ? 0u : Picture(x, y);
    };
    EXPECT_EQ(Mismatches(Of(h), kW, kH, want, 0, "circle"), 0);
    t.Execute();  // frames 0: the targets (0, 0) and the end
    EXPECT_FALSE(t.circle);
    EXPECT_EQ(Mismatches(Of(h), kW, kH, Picture, 0, "radius 0"), 0);
}

// The level climbs 85 a frame (50 ms, no fade): the mapping's darkest columns go first, each
// completely; a mapping picture of another size acts only where the two overlap.
TEST_F(TextureEffects, MappingRemovesPixelsInTheMappingOrder) {
    QVLayerHandle h = MakePicture();
    Layer("map", kW, kH, [](int x, int) { return 0xFF000000u | uint32_t(x * 16) << 16; });
    const int whole[4] = {0, 0, 0, 0};
    ASSERT_TRUE(QVLayer::StartMappingSub(h, "map", whole, 50, 0));
    QVTexture& t = *h->second;
    const int levels[] = {0, 85, 170, 255};
    for (int frame = 0; frame < 4; ++frame) {
        if (frame) t.Execute();
        auto want = [&](int x, int y) {
            return x * 16 <= levels[frame] ? Picture(x, y) & 0xFFFFFF : Picture(x, y);
        };
        EXPECT_EQ(Mismatches(Of(h), kW, kH, want, 0, "mapping"), 0) << "frame " << frame;
    }
    for (int k = 0; k < 5 && t.mapping; ++k) t.Execute();
    EXPECT_FALSE(t.mapping);

    QVLayerHandle other = MakePicture("other");
    Layer("small", 4, 2, [](int, int) { return 0xFF000000u; });
    ASSERT_TRUE(QVLayer::StartMappingSub(other, "small", whole, 0, 0));
    other->second->Execute();
    auto want = [](int x, int y) {
        return x < 4 && y < 2 ? Picture(x, y) & 0xFFFFFF : Picture(x, y);
    };
    EXPECT_EQ(Mismatches(Of(other), kW, kH, want, 0, "overlap"), 0);

    // A fade longer than the whole time: the level rises at once and the effect still ends.
    QVLayerHandle slow = MakePicture("slow");
    ASSERT_TRUE(QVLayer::StartMappingSub(slow, "map", whole, 10, 1000));
    int frames = 0;
    while (slow->second->mapping && frames < 1000) {
        slow->second->Execute();
        ++frames;
    }
    EXPECT_FALSE(slow->second->mapping);
}

// A mapping row, vector loops and their tails, against the rule pixel by pixel: a pixel whose
// map value is at most the level loses the step from its alpha, down to 0, colours kept; levels
// below and above every map value, steps of 1 to 255, pixels of alpha 0, 255 and between, and
// every row length up to three vectors and a tail, from odd starts.
TEST(MappingRow, VectorLoopsKeepThePerPixelRule) {
    std::vector<uint32_t> pixels(64);
    std::vector<uint8_t> map(64);
    for (int k = 0; k < 64; ++k) {
        const uint32_t alphas[] = {0, 1, 7, 8, 9, 128, 254, 255};
        pixels[k] = alphas[k % 8] << 24 | static_cast<uint32_t>(k * 0x030507u & 0xFFFFFF);
        map[k] = static_cast<uint8_t>(k * 37 % 256);
    }
    struct Case {
        int32_t level;
        uint32_t step;
    };
    const Case cases[] = {{-1, 8},    {0, 8},   {127, 1},         {128, 8},         {200, 254},
                          {255, 255}, {300, 9}, {-2000000000, 3}, {2000000000, 255}};
    for (const Case& c : cases)
        for (int start = 0; start < 3; ++start)
            for (int n = 0; n + start <= 29; ++n) {
                std::vector<uint32_t> want(pixels.begin() + start, pixels.begin() + start + n);
                for (int x = 0; x < n; ++x) {
                    uint32_t a = want[x] >> 24;
                    if (map[start + x] > c.level) continue;
                    a = a > c.step ? a - c.step : 0;
                    want[x] = (want[x] & 0xFFFFFFu) | a << 24;
                }
                for (auto row : {QVTextureOps::MapAlphaRow, QVTextureOps::MapAlphaRowPortable}) {
                    std::vector<uint32_t> got(pixels.begin() + start, pixels.begin() + start + n);
                    row(got.data(), map.data() + start, n, c.level, c.step);
                    EXPECT_EQ(got, want) << "level " << c.level << " step " << c.step << " start "
                                         << start << " n " << n;
                }
            }
}

// The mask's red becomes the alpha where the two pictures overlap.
TEST_F(TextureEffects, AlphaMaskTakesTheMaskRed) {
    QVLayerHandle h = MakePicture();
    QVLayerHandle mask = Layer("mask", 6, 20, [](int x, int y) {
        return 0xFF000000u | uint32_t(x * 40 + y) << 16 | 0x00FF00u;
    });
    ASSERT_TRUE(QVLayer::SetAlphaMask(h, mask, ""));
    auto want = [](int x, int y) {
        return x < 6 ? (Picture(x, y) & 0xFFFFFF) | uint32_t(x * 40 + y) << 24 : Picture(x, y);
    };
    EXPECT_EQ(Mismatches(Of(h), kW, kH, want, 0, "mask"), 0);
    const auto& r = QVLayer::State().history.back();
    EXPECT_EQ(r.kind, kHistAlphaMask);
    EXPECT_EQ(r.firstName, "mask");
    EXPECT_EQ(r.firstId, QVLayer::GetID(mask));
}

// Amplitude 10 to 10 over 2 passes in 1000 ms: half passes of 15 frames, turning one step short
// of each side, ending exactly on the base after 60 frames; end amplitude 0 turns at 5.
TEST_F(TextureEffects, QuakesSwingAndEndOnTheirBase) {
    QVLayerHandle h = MakePicture();
    QVTexture& t = *h->second;
    t.position = VESKRECT{100, 50, 16, 12};
    t.StartQuake(1000, 10.0f, 10.0f, 2, kQuakeHorizontal);
    Frames(t, 14);
    EXPECT_NEAR(t.position.x, 100 + 14 * 10.0 / 15, 1e-3);
    EXPECT_FLOAT_EQ(t.position.y, 50);
    float turn = t.position.x;
    t.Execute();  // the 15th frame turns: towards 90 over 30 frames
    EXPECT_FLOAT_EQ(t.position.x, turn);
    EXPECT_NEAR(t.quake->stepX, (90 - turn) / 30.0, 1e-4);
    Frames(t, 44);
    EXPECT_TRUE(t.quake);
    EXPECT_TRUE(t.Execute() & kTexQuake);  // the 60th
    EXPECT_FALSE(t.quake);
    EXPECT_FLOAT_EQ(t.position.x, 100);

    t.StartQuake(1000, 10.0f, 0.0f, 2, kQuakeHorizontal);
    Frames(t, 15);
    EXPECT_NEAR(t.quake->stepX, (95 - t.position.x) / 30.0, 1e-4);

    // Vertical with a negative amplitude goes up first; a half of 0 moves a frame at a time.
    t.quake.reset();
    t.position = VESKRECT{100, 50, 16, 12};
    t.StartQuake(1000, -4.0f, 4.0f, 2, kQuakeVertical);
    t.Execute();
    EXPECT_NEAR(t.position.y, 50 - 4.0 / 15, 1e-4);
    EXPECT_FLOAT_EQ(t.position.x, 100);
    t.quake.reset();
    t.position = VESKRECT{100, 50, 16, 12};
    t.StartQuake(50, -4.0f, 0.0f, 5, kQuakeVertical);
    int frames = 0;
    while (t.quake && frames < 100) {
        t.Execute();
        ++frames;
    }
    EXPECT_FALSE(t.quake);
    EXPECT_FLOAT_EQ(t.position.y, 50);

    // The random quake keeps within its amplitude and ends on its base as well.
    t.StartQuake(500, 6.0f, 6.0f, 3, kQuakeRandom);
    frames = 0;
    while (t.quake && frames < 200) {
        t.Execute();
        EXPECT_LE(std::hypot(t.position.x - 100, t.position.y - 50), 6.01) << frames;
        ++frames;
    }
    EXPECT_FALSE(t.quake);
    EXPECT_FLOAT_EQ(t.position.x, 100);
    EXPECT_FLOAT_EQ(t.position.y, 50);

    // A position move during a quake carries its base along, landing on the move's target.
    t.StartQuake(1000, 3.0f, 3.0f, 1, kQuakeHorizontal);
    QVLayer::MovePosition(h, 100, VESKRECT{106, 50, 16, 12});
    Frames(t, 8);
    EXPECT_FLOAT_EQ(t.quake->base.x, 106);
    EXPECT_NEAR(t.position.x, 106 + 8 * 0.1, 1e-4);
    frames = 0;
    while (t.quake && frames < 200) {
        t.Execute();
        ++frames;
    }
    EXPECT_FALSE(t.quake);
    EXPECT_FLOAT_EQ(t.position.x, 106);
}

// Under the effect-off switch a timed effect shows its end state after the first frame and is
// over.
TEST_F(TextureEffects, EffectOffSwitchAppliesTheEndAtOnce) {
    QVSystem::State().effectsOff = true;
    const int whole[4] = {0, 0, 0, 0};
    QVLayerHandle a = MakePicture("a"), b = MakePicture("b"), c = MakePicture("c");
    ASSERT_TRUE(QVLayer::ColorReverse(a, nullptr, 5000));
    ASSERT_TRUE(QVLayer::StartMosaic(b, whole, 4, 4, 5000));
    ASSERT_TRUE(QVLayer::StartBlur(c, whole, 3, 5000));
    for (QVLayerHandle h : {a, b, c}) h->second->Execute();
    for (QVLayerHandle h : {a, b, c}) EXPECT_FALSE(h->second->IsMoving()) << h->first;
    EXPECT_EQ(Mismatches(
                  Of(a), kW, kH, [](int x, int y) { return Reversed(Picture(x, y), 1, 1); }, 0,
                  "reverse"),
              0);
    auto mosaic = [](int x, int y) { return Picture(x / 4 * 4 + 1, y / 4 * 4 + 1); };
    EXPECT_EQ(Mismatches(Of(b), kW, kH, mosaic, 0, "mosaic"), 0);
    auto blur = [](int x, int y) { return Boxed(Picture, x, y, 3, kW, kH); };
    EXPECT_EQ(Mismatches(Of(c), kW, kH, blur, 1, "blur"), 0);
}

// A layer without a picture has nothing to lock: each start fails with its texts, leaves no
// state and reads nothing.
TEST_F(TextureEffects, EffectsOnALayerWithoutPictureFail) {
    QVLayerHandle h;
    ASSERT_TRUE(QVLayer::CreateFromFile(h, "none", nullptr, 0, nullptr, 0, 0));
    const int whole[4] = {0, 0, 0, 0};
    size_t records = QVLayer::State().history.size();
    EXPECT_FALSE(QVLayer::StartMosaic(h, whole, 4, 4, 0));
    EXPECT_FALSE(QVLayer::StartBlur(h, whole, 3, 0));
    EXPECT_FALSE(QVLayer::ColorReverse(h, nullptr, 0));
    EXPECT_FALSE(h->second->IsMoving());
    EXPECT_EQ(QVLayer::State().history.size(), records);
    EXPECT_FALSE(QVLayer::StartMappingSub(h, "no such layer or file.png", whole, 100, 0));
}

// The records of fills, a reversal, a mask and a mosaic, run again into fresh layers, give the
// same picture and the same history.
TEST_F(TextureEffects, HistoryOfEffectsReplaysIntoTheSamePicture) {
    auto build = [](const std::vector<QVLayerHistoryRecord>* replay) {
        if (!replay) {
            QVLayerHandle a, m;
            EXPECT_TRUE(QVLayer::CreateFromFile(a, "a", nullptr, 3, nullptr, kW, kH));
            EXPECT_TRUE(QVLayer::CreateFromFile(m, "m", nullptr, 1, nullptr, kW, kH));
            const int inner[4] = {2, 2, 9, 6}, band[4] = {0, 4, 0, 3}, whole[4] = {0, 0, 0, 0};
            EXPECT_TRUE(QVLayer::ColorFill(a, nullptr, 0xFF3080C0u, true));
            EXPECT_TRUE(QVLayer::ColorFill(a, inner, 0xFFF02010u, true));
            EXPECT_TRUE(QVLayer::ColorFill(m, band, 0xFF800000u, true));
            EXPECT_TRUE(QVLayer::ColorReverse(a, inner, 50));
            for (int k = 0; k < 3; ++k) a->second->Execute();
            EXPECT_TRUE(QVLayer::SetAlphaMask(a, m, ""));
            EXPECT_TRUE(QVLayer::StartMosaic(a, whole, 3, 3, 50));
            for (int k = 0; k < 4; ++k) a->second->Execute();
            return;
        }
        for (const auto& r : *replay) {
            QVLayerHandle h;
            if (r.kind == kHistEmpty) {
                EXPECT_TRUE(QVLayer::CreateFromFile(h, r.secondName, nullptr, r.values[2], nullptr,
                                                    r.secondRect[2], r.secondRect[3]));
            } else if (r.kind == kHistFill) {
                ASSERT_TRUE(QVLayer::Search(r.secondName, h));
                EXPECT_TRUE(QVLayer::ColorFill(h, r.values[0] ? r.secondRect : nullptr,
                                               static_cast<uint32_t>(r.values[1]), true));
            } else {
                EXPECT_TRUE(QVLayer::ReplayEffect(r)) << r.kind;
            }
            if (QVLayer::Search("a", h))
                while (h->second->IsMoving()) h->second->Execute();
        }
    };
    build(nullptr);
    QVLayerHandle a;
    ASSERT_TRUE(QVLayer::Search("a", a));
    ASSERT_FALSE(a->second->IsMoving());
    std::vector<uint32_t> before = Of(a);
    std::vector<QVLayerHistoryRecord> history = QVLayer::State().history;
    std::vector<uint32_t> kinds;
    for (const auto& r : history) kinds.push_back(r.kind);
    EXPECT_EQ(kinds, (std::vector<uint32_t>{kHistEmpty, kHistEmpty, kHistFill, kHistFill, kHistFill,
                                            kHistColorReverse, kHistAlphaMask, kHistMosaic}));
    QVLayer::ReleaseAll(false);
    build(&history);
    ASSERT_TRUE(QVLayer::Search("a", a));
    EXPECT_EQ(Of(a), before);
    ASSERT_EQ(QVLayer::State().history.size(), history.size());
    for (size_t k = 0; k < history.size(); ++k) {
        const auto& x = QVLayer::State().history[k];
        EXPECT_EQ(x.kind, history[k].kind);
        EXPECT_EQ(x.firstName, history[k].firstName);
        EXPECT_EQ(std::vector<int>(x.firstRect, x.firstRect + 4),
                  std::vector<int>(history[k].firstRect, history[k].firstRect + 4));
        EXPECT_EQ(std::vector<int>(x.secondRect, x.secondRect + 4),
                  std::vector<int>(history[k].secondRect, history[k].secondRect + 4));
        EXPECT_EQ(std::vector<int>(x.values, x.values + 5),
                  std::vector<int>(history[k].values, history[k].values + 5));
    }
}

}  // namespace
