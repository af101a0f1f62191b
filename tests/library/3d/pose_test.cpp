// Vectors, matrices and poses of the 3D half.
#include <gtest/gtest.h>

#include <cmath>

#include "library/3d/matrix.h"
#include "library/3d/style.h"
#include "library/core/vesk_math.h"

namespace {

void ExpectRows(const CMatrix& m, const float (&rows)[16], float tolerance) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], rows[i], tolerance) << "element " << i;
}

TEST(CMatrix, RotationAboutXHasTheDocumentedRows) {
    const int32_t angle = 0x1555;  // 30 degrees
    const float c = std::cos(2 * M_PI * angle / 65536.0), s = std::sin(2 * M_PI * angle / 65536.0);
    CMatrix m;
    m.Rotation(angle, 0, 0);
    ExpectRows(m, {1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1}, 1e-4f);
}

TEST(CMatrix, RotationTurnsRowVectorsByTheNegativeAnglesZThenYThenX) {
    // A quarter turn about Z alone takes +x to -y for a row vector.
    CMatrix m;
    m.Rotation(0, 0, 0x4000);
    CVector3 v(1, 0, 0);
    v.TransformCoord(m);
    EXPECT_NEAR(v.x, 0, 1e-6);
    EXPECT_NEAR(v.y, -1, 1e-6);
    EXPECT_NEAR(v.z, 0, 1e-6);
}

TEST(CMatrix, AnglesOneTurnApartGiveTheSameMatrix) {
    CMatrix a, b;
    a.Rotation(0x1234, 0x2345, 0x3456);
    b.Rotation(0x1234 + 0x10000, 0x2345 - 0x10000, 0x3456 + 0x20000);
    // The half-angle quaternion changes sign; the table values agree to float rounding.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-6) << i;
    CMatrix copy;
    copy.Copy(a);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(copy.m[i], a.m[i]) << i;
}

TEST(CVector3, TransformCoordAddsTheTranslationWithoutDivision) {
    CMatrix m;
    for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(i + 1);
    CVector3 v(1, 2, 3);
    v.TransformCoord(m);
    // x' = x m11 + y m21 + z m31 + m41 ... with m(r, c) = 4r + c + 1; w (m14 ... m44) ignored.
    EXPECT_EQ(v.x, 1 * 1 + 2 * 5 + 3 * 9 + 13);
    EXPECT_EQ(v.y, 1 * 2 + 2 * 6 + 3 * 10 + 14);
    EXPECT_EQ(v.z, 1 * 3 + 2 * 7 + 3 * 11 + 15);
    v.Add(CVector3(1, -1, 0.5f));
    EXPECT_EQ(v.x, 52);
    EXPECT_EQ(v.y, 57);
    EXPECT_EQ(v.z, 65.5f);
}

TEST(CStyle, RotateWithTheDefaultAxesIsATurnAboutY) {
    CStyle style;
    style.Rotate(0x2000);
    style.UpdateMatrix();
    const float c = VeskMath::Cos(0x2000), s = VeskMath::Sin(0x2000);
    ExpectRows(style.GetRotationMatrix(), {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1}, 0);
    ExpectRows(style.GetInverseRotationMatrix(), {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1},
               0);
}

TEST(CStyle, MatricesFollowOnlyAtUpdate) {
    CStyle style;
    style.SetPosition(1, 2, 3);
    ExpectRows(style.GetWorldMatrix(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0);
    style.Rotate(0x4000);
    style.UpdateMatrix();
    // right = (c, 0, -s) = (0, 0, -1), front = (1, 0, 0) up to the table's rounding.
    const float c = VeskMath::Cos(0x4000);
    ExpectRows(style.GetWorldMatrix(), {c, 0, -1, 0, 0, 1, 0, 0, 1, 0, c, 0, 1, 2, 3, 1}, 0);
    // The view matrix takes the position back to the origin.
    CVector3 p(1, 2, 3);
    p.TransformCoord(style.GetViewMatrix());
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 0, 1e-6);
    EXPECT_NEAR(p.z, 0, 1e-6);
}

// The 3D text sprites' use: copy the caller's pose, move it to the origin, and turn it half
// a turn twice, rebuilding the matrices after each turn.
TEST(CStyle, CopiedPoseTurnedTwiceByHalfATurnComesBack) {
    CStyle caller;
    caller.Rotate(0x1000);
    caller.SetPosition(5, 6, 7);
    caller.UpdateMatrix();
    CStyle style(caller);
    EXPECT_EQ(style.GetPosition().x, 5);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(style.GetWorldMatrix().m[i], caller.GetWorldMatrix().m[i]);
    style.SetPosition(0, 0, 0);
    style.Rotate(0x8000);
    style.UpdateMatrix();
    style.Rotate(0x8000);
    style.UpdateMatrix();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            EXPECT_NEAR(style.GetRotationMatrix().At(row, column),
                        caller.GetRotationMatrix().At(row, column), 1e-6);
        }
    }
    EXPECT_EQ(style.GetWorldMatrix().At(3, 0), 0);
    // The caller's pose is untouched.
    EXPECT_EQ(caller.GetPosition().z, 7);
}

// A pose whose scale is set directly, as the objects built on a pose do.
class ScaledStyle : public CStyle {
  public:
    void SetScale(float x, float y, float z) { scale_.Set(x, y, z); }
};

// Move, turn about up and scale, then check where local points land: position + (x sx) right +
// (y sy) up + (z sz) front, with right and front turned by the exact angle; the view matrix takes
// the world point back to the scaled local coordinates (it carries no scale).
TEST(CStyle, DerivedMatricesAfterMovingTurningAndScaling) {
    struct Case {
        uint32_t angle;
        CVector3 position, scale;
    };
    const Case cases[] = {
        {0, {0, 0, 0}, {1, 1, 1}},
        {0x4000, {1, 2, 3}, {1, 1, 1}},
        {0x2000, {-4, 0.5f, 9}, {2, 3, 4}},
        {0xA000, {10, -20, 30}, {0.5f, 1, -2}},
        {0x10000 + 0x1000, {0, 0, -1}, {1, 5, 1}},
    };
    const CVector3 locals[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, -3, 0.5f}};
    for (const Case& c : cases) {
        ScaledStyle style;
        style.SetPosition(c.position.x, c.position.y, c.position.z);
        style.SetScale(c.scale.x, c.scale.y, c.scale.z);
        style.Rotate(c.angle);
        style.UpdateMatrix();
        const double a = 2 * M_PI * (c.angle & 0xFFFF) / 65536.0;
        const double right[3] = {std::cos(a), 0, -std::sin(a)};
        const double front[3] = {std::sin(a), 0, std::cos(a)};
        for (const CVector3& p : locals) {
            const double lx = p.x * c.scale.x, ly = p.y * c.scale.y, lz = p.z * c.scale.z;
            const double world[3] = {c.position.x + lx * right[0] + lz * front[0],
                                     c.position.y + ly,
                                     c.position.z + lx * right[2] + lz * front[2]};
            CVector3 w;
            w.TransformCoord(p, style.GetWorldMatrix());
            EXPECT_NEAR(w.x, world[0], 1e-4) << c.angle;
            EXPECT_NEAR(w.y, world[1], 1e-4) << c.angle;
            EXPECT_NEAR(w.z, world[2], 1e-4) << c.angle;
            CVector3 back;
            back.TransformCoord(w, style.GetViewMatrix());
            EXPECT_NEAR(back.x, lx, 1e-4) << c.angle;
            EXPECT_NEAR(back.y, ly, 1e-4) << c.angle;
            EXPECT_NEAR(back.z, lz, 1e-4) << c.angle;
            // The rotation matrices turn without moving or scaling; the inverse turns back.
            CVector3 turned, unturned;
            turned.TransformCoord(p, style.GetRotationMatrix());
            EXPECT_NEAR(turned.x, p.x * right[0] + p.z * front[0], 1e-5) << c.angle;
            EXPECT_NEAR(turned.y, p.y, 1e-5) << c.angle;
            EXPECT_NEAR(turned.z, p.x * right[2] + p.z * front[2], 1e-5) << c.angle;
            unturned.TransformCoord(turned, style.GetInverseRotationMatrix());
            EXPECT_NEAR(unturned.x, p.x, 1e-5) << c.angle;
            EXPECT_NEAR(unturned.y, p.y, 1e-5) << c.angle;
            EXPECT_NEAR(unturned.z, p.z, 1e-5) << c.angle;
        }
        for (const CMatrix* m : {&style.GetRotationMatrix(), &style.GetInverseRotationMatrix(),
                                 &style.GetWorldMatrix(), &style.GetViewMatrix()}) {
            for (int i : {3, 7, 11}) EXPECT_EQ(m->m[i], 0) << c.angle;
            EXPECT_EQ(m->m[15], 1) << c.angle;
        }
        // Taking the world matrix apart gives the pose back, with the reciprocal scale.
        CVector3 position, reciprocal;
        CMatrix rotation;
        style.GetWorldMatrix().Decompose(&position, &reciprocal, &rotation);
        EXPECT_EQ(position.x, c.position.x);
        EXPECT_EQ(position.z, c.position.z);
        EXPECT_NEAR(reciprocal.x, 1 / std::fabs(c.scale.x), 1e-6) << c.angle;
        EXPECT_NEAR(reciprocal.y, 1 / std::fabs(c.scale.y), 1e-6) << c.angle;
        EXPECT_NEAR(reciprocal.z, 1 / std::fabs(c.scale.z), 1e-6) << c.angle;
    }
}

// With scale 1 the view matrix is the world matrix's inverse.
TEST(CStyle, ViewIsTheInverseOfAnUnscaledWorld) {
    CStyle style;
    style.Rotate(0x1357);
    style.SetPosition(3, -7, 11);
    style.UpdateMatrix();
    CMatrix inverse;
    ASSERT_TRUE(inverse.Inverse(style.GetWorldMatrix()));
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(inverse.m[i], style.GetViewMatrix().m[i], 1e-5) << i;
}

TEST(CStyle, ResetSetAndGetCopyWholePoses) {
    ScaledStyle moved;
    moved.SetScale(2, 2, 2);
    moved.Rotate(0x3000);
    moved.SetPosition(1, 2, 3);
    moved.UpdateMatrix();

    CStyle out;
    moved.Get(&out);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out.GetWorldMatrix().m[i], moved.GetWorldMatrix().m[i]);
    EXPECT_EQ(out.GetScale().x, 2);
    EXPECT_EQ(out.GetRight().z, moved.GetRight().z);
    // The copy owns its matrices: resetting the source leaves it as it was.
    const float kept = out.GetWorldMatrix().At(3, 1);
    moved.Reset();
    EXPECT_EQ(out.GetWorldMatrix().At(3, 1), kept);
    EXPECT_EQ(kept, 2);

    // Reset gives the identity pose; Set copies it over the moved one.
    for (const CMatrix* m : {&moved.GetRotationMatrix(), &moved.GetInverseRotationMatrix(),
                             &moved.GetWorldMatrix(), &moved.GetViewMatrix()}) {
        ExpectRows(*m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0);
    }
    EXPECT_EQ(moved.GetScale().z, 1);
    EXPECT_EQ(moved.GetPosition().y, 0);
    EXPECT_EQ(moved.GetRight().x, 1);
    EXPECT_EQ(moved.GetUp().y, 1);
    EXPECT_EQ(moved.GetFront().z, 1);
    out.Set(moved);
    ExpectRows(out.GetWorldMatrix(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0);
    EXPECT_EQ(out.GetScale().x, 1);
}

// Turning accumulates on the current axes: four quarter turns come back, and a whole turn is no
// turn at all.
TEST(CStyle, TurnsAccumulateAndWrapAtAWholeTurn) {
    CStyle quarters;
    for (int i = 0; i < 4; ++i) quarters.Rotate(0x4000);
    EXPECT_NEAR(quarters.GetRight().x, 1, 1e-6);
    EXPECT_NEAR(quarters.GetRight().z, 0, 1e-6);
    EXPECT_NEAR(quarters.GetFront().z, 1, 1e-6);
    EXPECT_NEAR(quarters.GetFront().x, 0, 1e-6);
    EXPECT_EQ(quarters.GetUp().y, 1);

    CStyle once, twice;
    once.Rotate(0x0400);
    twice.Rotate(0x0400 + 0x10000);
    EXPECT_EQ(once.GetRight().x, twice.GetRight().x);
    EXPECT_EQ(once.GetFront().x, twice.GetFront().x);
    // One turn of 0x0400 then another is a turn of 0x0800.
    once.Rotate(0x0400);
    EXPECT_NEAR(once.GetRight().x, std::cos(2 * M_PI * 0x0800 / 65536), 1e-6);
    EXPECT_NEAR(once.GetRight().z, -std::sin(2 * M_PI * 0x0800 / 65536), 1e-6);
}

}  // namespace
