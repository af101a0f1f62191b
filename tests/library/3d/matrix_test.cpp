// Vectors and matrices of the 3D half. Expectations are worked out by hand or built from the
// elementary rotations in double precision, never with the operations under test.
#include "library/3d/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "library/core/vesk_math.h"

namespace {

constexpr double kTurn = 6.283185307179586;

void ExpectVector(const CVector3& v, float x, float y, float z, float tolerance, const char* what) {
    EXPECT_NEAR(v.x, x, tolerance) << what;
    EXPECT_NEAR(v.y, y, tolerance) << what;
    EXPECT_NEAR(v.z, z, tolerance) << what;
}

void ExpectMatrix(const CMatrix& m, const double (&rows)[16], double tolerance, const char* what) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], rows[i], tolerance) << what << ", " << i;
}

TEST(CVector3, CrossProductsOfAxesAndAWorkedCase) {
    struct Case {
        CVector3 a, b, product;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        // (2 * 6 - 3 * 5, 3 * 4 - 1 * 6, 1 * 5 - 2 * 4)
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
        {{2, 2, 2}, {-1, -1, -1}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        CVector3 v(9, 9, 9);
        v.Cross(c.a, c.b);
        ExpectVector(v, c.product.x, c.product.y, c.product.z, 0, "cross");
        // The target may be one of the operands.
        CVector3 a = c.a, b = c.b;
        a.Cross(a, c.b);
        ExpectVector(a, c.product.x, c.product.y, c.product.z, 0, "into a");
        b.Cross(c.a, b);
        ExpectVector(b, c.product.x, c.product.y, c.product.z, 0, "into b");
    }
}

TEST(CVector3, SubtractScaleLengthAndNormalize) {
    const CVector3 a(5, -2, 7);
    CVector3 out(0, 0, 0);
    EXPECT_EQ(a.Subtract(&out, CVector3(1, 3, -2)), &out);
    ExpectVector(out, 4, -5, 9, 0, "subtract");
    ExpectVector(a, 5, -2, 7, 0, "subtract leaves this");

    CVector3 s(1, 2, 3);
    s.Scale(2, -1, 0.5f);
    ExpectVector(s, 2, -2, 1.5f, 0, "scale");

    EXPECT_EQ(CVector3(2, 3, 6).Length(), 7);
    EXPECT_EQ(CVector3(-1, 4, -8).Length(), 9);
    EXPECT_EQ(CVector3(0, 0, 0).Length(), 0);

    CVector3 n(0, 3, -4);
    n.Normalize();
    ExpectVector(n, 0, 0.6f, -0.8f, 1e-7f, "normalize");
    const CVector3 source(12, 0, 5);
    CVector3 target(1, 1, 1);
    target.Normalize(source);
    ExpectVector(target, 12 / 13.0f, 0, 5 / 13.0f, 1e-7f, "normalize source");
    ExpectVector(source, 12, 0, 5, 0, "source kept");
}

// No error for a zero vector: the components are not finite.
TEST(CVector3, NormalizingZeroGivesNonFiniteComponents) {
    CVector3 v(0, 0, 0);
    v.Normalize();
    EXPECT_FALSE(std::isfinite(v.x));
    EXPECT_FALSE(std::isfinite(v.y));
    EXPECT_FALSE(std::isfinite(v.z));
}

TEST(CVector3, TransformNormalIgnoresTranslationAndCoordAddsIt) {
    CMatrix m;
    for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(i + 1);
    // Element (r, c) is 4r + c + 1; the w column (4, 8, 12, 16) is never read.
    const CVector3 v(1, 2, -1);
    CVector3 normal(0, 0, 0);
    normal.TransformNormal(v, m);
    ExpectVector(normal, 1 + 10 - 9, 2 + 12 - 10, 3 + 14 - 11, 0, "normal");
    CVector3 coord(0, 0, 0);
    coord.TransformCoord(v, m);
    ExpectVector(coord, 2 + 13, 4 + 14, 6 + 15, 0, "coord");
    CVector3 self = v;
    self.TransformNormal(m);
    ExpectVector(self, 2, 4, 6, 0, "normal in place");
    ExpectVector(v, 1, 2, -1, 0, "source kept");
}

TEST(CMatrix, SixteenFloatsAreRowByRow) {
    const CMatrix a(0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33);
    CMatrix b;
    b.Set(0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(a.At(r, c), 10 * r + c);
            EXPECT_EQ(b.m[4 * r + c], 10 * r + c);
        }
    }
    // A translation sits in row 3.
    const CMatrix move(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1);
    CVector3 p(1, 1, 1);
    p.TransformCoord(move);
    ExpectVector(p, 5, 6, 7, 0, "translation row");
}

TEST(CMatrix, ElementsAreAlignedAndCopiedWithTheirRecord) {
    struct Packed {
        uint8_t flag;
        CMatrix matrix;
    };
    Packed packed[3];
    for (const Packed& p : packed) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p.matrix.m) % 16, 0u);
    }
    // A copy of the record's bytes owns its elements: changing the source later leaves it.
    CMatrix source;
    source.Scaling(2, 3, 4);
    CMatrix bytes;
    std::memcpy(static_cast<void*>(&bytes), &source, sizeof source);
    source.Identity();
    EXPECT_EQ(bytes.At(1, 1), 3);
    EXPECT_EQ(source.At(1, 1), 1);
    CMatrix copy;
    EXPECT_EQ(&copy.Copy(bytes), &copy);
    bytes.Identity();
    EXPECT_EQ(copy.At(2, 2), 4);
}

TEST(CMatrix, MultiplyIsThisTimesOther) {
    const CMatrix a(1, 2, 0, -1, 3, 0, 1, 2, 0, -2, 4, 1, 5, 1, 0, 1);
    const CMatrix b(2, -1, 0, 3, 0, 1, 4, -2, 1, 0, -3, 1, -1, 2, 1, 0);
    const double ab[16] = {3, -1, 7, -1, 5, 1, -1, 10, 3, 0, -19, 8, 9, -2, 5, 13};
    CMatrix result;
    EXPECT_EQ(a.Multiply(&result, b), &result);
    ExpectMatrix(result, ab, 0, "a x b");
    CMatrix self = a;
    EXPECT_EQ(&self.Multiply(b), &self);
    ExpectMatrix(self, ab, 0, "in place");
    CMatrix other = b;
    a.Multiply(&other, other);
    ExpectMatrix(other, ab, 0, "into other");
}

TEST(CMatrix, InverseTimesOriginalIsIdentity) {
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    CMatrix turn;
    turn.Rotation(0x1234, -0x2345, 0x3456);
    // Scale 2, 3, 4, the turn, then a move: the inverse undoes them in the opposite order.
    CMatrix pose;
    pose.Scaling(2, 3, 4);
    pose.Multiply(turn);
    pose.Multiply(CMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, -6, 7, 1));
    CMatrix inverse;
    ASSERT_TRUE(inverse.Inverse(pose));
    CMatrix product;
    pose.Multiply(&product, inverse);
    ExpectMatrix(product, identity, 1e-5, "pose x inverse");
    inverse.Multiply(&product, pose);
    ExpectMatrix(product, identity, 1e-5, "inverse x pose");

    // A pure rotation's inverse is its transpose.
    CMatrix back = turn;
    ASSERT_TRUE(back.Inverse());
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(back.At(r, c), turn.At(c, r), 1e-6);
    }
}

TEST(CMatrix, InverseOfASingularMatrixFailsAndKeepsTheTarget) {
    CMatrix flat;
    flat.Scaling(1, 0, 1);
    CMatrix target;
    target.Scaling(7, 8, 9);
    EXPECT_FALSE(target.Inverse(flat));
    EXPECT_EQ(target.At(0, 0), 7);
    EXPECT_EQ(target.At(2, 2), 9);
    EXPECT_FALSE(flat.Inverse());
    EXPECT_EQ(flat.At(0, 0), 1);
    EXPECT_EQ(flat.At(1, 1), 0);
}

// Quarter and half turns about one axis: where each unit axis goes for a row vector. The
// half-angle products (and the table at negative angles) are exact only to float rounding.
TEST(CMatrix, QuarterAndHalfTurnsMapTheAxes) {
    struct Case {
        int32_t ax, ay, az;
        CVector3 x, y, z;  // images of (1, 0, 0), (0, 1, 0), (0, 0, 1)
    };
    const Case cases[] = {
        {0x4000, 0, 0, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {0, 0x4000, 0, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
        {0, 0, 0x4000, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {-0x4000, 0, 0, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {0, -0x4000, 0, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {0, 0, 0xC000, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {0x8000, 0, 0, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
        {0, 0x8000, 0, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {0, 0, 0x8000, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
        // Z first, then Y: x goes to -y under Z and stays there under Y.
        {0, 0x4000, 0x4000, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}},
        // Z, then X: x goes to -y, and X takes -y to z.
        {0x4000, 0, 0x4000, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        CMatrix m;
        m.Rotation(c.ax, c.ay, c.az);
        const CVector3 images[3] = {c.x, c.y, c.z};
        const CVector3 units[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int axis = 0; axis < 3; ++axis) {
            CVector3 v;
            v.TransformCoord(units[axis], m);
            EXPECT_NEAR(v.x, images[axis].x, 1e-6) << c.ax << " " << c.ay << " " << c.az;
            EXPECT_NEAR(v.y, images[axis].y, 1e-6) << c.ax << " " << c.ay << " " << c.az;
            EXPECT_NEAR(v.z, images[axis].z, 1e-6) << c.ax << " " << c.ay << " " << c.az;
        }
        for (int i : {3, 7, 11, 12, 13, 14}) EXPECT_EQ(m.m[i], 0);
        EXPECT_EQ(m.m[15], 1);
    }
}

// The rotation equals RotationZ(-az) x RotationY(-ay) x RotationX(-ax), built here from the
// elementary matrices (rows for a row vector) in double precision.
TEST(CMatrix, RotationIsTheProductOfTheNegativeElementaryTurns) {
    using M3 = double[3][3];
    const auto multiply = [](const M3& a, const M3& b, M3& out) {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
            }
        }
    };
    const int32_t angles[][3] = {
        {0x1000, 0, 0},
        {0, 0x1555, 0},
        {0, 0, 0x2AAA},
        {0x1234, 0x2345, 0x3456},
        {-0x0800, 0x7000, -0x3000},
        {0x12345, -0x23456, 0x0F0F},
        {0x7FFF, 0x8001, -1},
    };
    for (const auto& a : angles) {
        const double x = -kTurn * a[0] / 65536, y = -kTurn * a[1] / 65536,
                     z = -kTurn * a[2] / 65536;
        // D3DX's RotationX/Y/Z(angle) for a row vector.
        const M3 rx = {{1, 0, 0}, {0, std::cos(x), std::sin(x)}, {0, -std::sin(x), std::cos(x)}};
        const M3 ry = {{std::cos(y), 0, -std::sin(y)}, {0, 1, 0}, {std::sin(y), 0, std::cos(y)}};
        const M3 rz = {{std::cos(z), std::sin(z), 0}, {-std::sin(z), std::cos(z), 0}, {0, 0, 1}};
        M3 zy, zyx;
        multiply(rz, ry, zy);
        multiply(zy, rx, zyx);
        CMatrix m;
        m.Rotation(a[0], a[1], a[2]);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(m.At(r, c), zyx[r][c], 2e-4)
                    << a[0] << " " << a[1] << " " << a[2] << " (" << r << ", " << c << ")";
            }
        }
    }
}

TEST(CMatrix, DecomposeSplitsMoveScaleAndTurn) {
    CMatrix turn;
    turn.Rotation(0x0C00, -0x2100, 0x3300);
    // Rows: the turn's axes scaled by 2, 0.5 and 4, then the translation row.
    CMatrix m;
    m.Set(2 * turn.m[0], 2 * turn.m[1], 2 * turn.m[2], 0, 0.5f * turn.m[4], 0.5f * turn.m[5],
          0.5f * turn.m[6], 0, 4 * turn.m[8], 4 * turn.m[9], 4 * turn.m[10], 0, 5, -6, 7, 1);
    CVector3 position, reciprocal;
    CMatrix rotation;
    m.Decompose(&position, &reciprocal, &rotation);
    ExpectVector(position, 5, -6, 7, 0, "position");
    // The reciprocals of the lengths, not the lengths.
    ExpectVector(reciprocal, 0.5f, 2, 0.25f, 1e-6f, "reciprocal scale");
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(rotation.At(r, c), turn.At(r, c), 1e-6);
    }
    for (int i : {12, 13, 14}) EXPECT_EQ(rotation.m[i], 0);
    EXPECT_EQ(rotation.m[15], 1);
    // The source is not changed.
    EXPECT_EQ(m.At(3, 1), -6);
}

TEST(CMatrix, DecomposeOfAZeroAxisGivesAnInfiniteReciprocal) {
    CMatrix m(0, 0, 0, 0, 0, 3, 0, 0, 0, 0, -2, 0, 1, 2, 3, 1);
    CVector3 position, reciprocal;
    CMatrix rotation;
    m.Decompose(&position, &reciprocal, &rotation);
    EXPECT_TRUE(std::isinf(reciprocal.x));
    EXPECT_NEAR(reciprocal.y, 1 / 3.0f, 1e-7);
    EXPECT_EQ(reciprocal.z, 0.5f);
    ExpectVector(position, 1, 2, 3, 0, "position");
    EXPECT_EQ(rotation.At(1, 1), 1);
    EXPECT_EQ(rotation.At(2, 2), -1);
    // Any output may be left out.
    m.Decompose(nullptr, nullptr, nullptr);
}

}  // namespace
