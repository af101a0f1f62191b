// Matrix product and inverse. Expected values are worked out by hand (or with exact fractions)
// for the integer matrices below.
#include "platform/d3dx/d3dx_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using Matrix = float[16];

// Checks the 4x4 matrix product and inverse on flat arrays of sixteen floats, where row r, column
// c sits at index 4 * r + c and points are row vectors. The product tests run on small integers,
// so they compare with zero tolerance. Inverses are checked against tabulated answers or by
// multiplying back to the identity, which makes those tests lean on the product being right. The
// tables are shared read-only constants, so the in-place tests copy them first.
const Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const Matrix kA = {1, 2, 0, -1, 3, 0, 1, 2, 0, -2, 4, 1, 5, 1, 0, 1};
const Matrix kB = {2, -1, 0, 3, 0, 1, 4, -2, 1, 0, -3, 1, -1, 2, 1, 0};

// A tolerance of 0 demands equal values, though -0 still matches 0, and a NaN in the result fails
// at any tolerance. The check does not stop at the first mismatch, so one run reports each wrong
// element with its index.
void ExpectNear(const float* actual, const float* expected, float tolerance, const char* what) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << ", element " << i;
    }
}

TEST(MatrixMultiply, IntegerProductsInBothOrders) {
    // Element 0 is row 0 of A times column 0 of B: 1*2 + 2*0 + 0*1 + (-1)*(-1) = 3. In the other
    // order it is 2*1 + (-1)*3 + 0*0 + 3*5 = 14, so swapped operands cannot pass.
    const Matrix ab = {3, -1, 7, -1, 5, 1, -1, 10, 3, 0, -19, 8, 9, -2, 5, 13};
    const Matrix ba = {14, 7, -1, -1, -7, -10, 17, 4, 6, 9, -12, -3, 5, -4, 6, 6};
    Matrix out;
    // Both sides are pointers here: the call must return its own output argument.
    EXPECT_EQ(d3dx::MatrixMultiply(out, kA, kB), out);
    ExpectNear(out, ab, 0, "A x B");
    d3dx::MatrixMultiply(out, kB, kA);
    ExpectNear(out, ba, 0, "B x A");
    d3dx::MatrixMultiply(out, kA, kIdentity);
    ExpectNear(out, kA, 0, "A x I");
}

TEST(MatrixMultiply, OutputMayBeEitherInput) {
    const Matrix ab = {3, -1, 7, -1, 5, 1, -1, 10, 3, 0, -19, 8, 9, -2, 5, 13};
    Matrix left, right;
    std::memcpy(left, kA, sizeof left);
    std::memcpy(right, kB, sizeof right);
    // Writing results straight into the output would spoil later sums. With element 0 already
    // changed from 1 to 3, element 1 would come out as 3*(-1) + 2*1 + (-1)*2 = -3 instead of -1.
    d3dx::MatrixMultiply(left, left, kB);
    ExpectNear(left, ab, 0, "out is a");
    d3dx::MatrixMultiply(right, kA, right);
    ExpectNear(right, ab, 0, "out is b");
}

// A row vector times (translate, then scale): the translation is scaled too, so A x B applies A
// first.
TEST(MatrixMultiply, TheLeftMatrixAppliesFirst) {
    const Matrix translate = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
    const Matrix scale = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    Matrix both;
    d3dx::MatrixMultiply(both, translate, scale);
    // (1, 0, 0, 1): moved to 6, then doubled.
    EXPECT_EQ(both[0] + both[12], 12);
    d3dx::MatrixMultiply(both, scale, translate);
    // Doubled to 2 first, then moved by 5.
    EXPECT_EQ(both[0] + both[12], 7);
}

struct InverseCase {
    const char* name;
    Matrix m;
    Matrix inverse;
    // Compared exactly, without a tolerance. For the w column case, expanding along the second row
    // gives 3 * (2*8 + 1*1) = 51.
    float determinant;
};

const InverseCase kInvertible[] = {
    {"identity",
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
     1},
    {"translation",
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, -6, 7, 1},
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -5, 6, -7, 1},
     1},
    {"diagonal",
     {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, -8, 0, 0, 0, 0, 0.5f},
     {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, -0.125f, 0, 0, 0, 0, 2},
     -32},
    {"scale then move",
     {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1},
     {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, -0.5f, -1, -1.5f, 1},
     8},
    // A quarter turn about z as a permutation with a sign: the inverse is the transpose.
    {"axis swap",
     {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
     {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
     1},
    {"unimodular",
     {2, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 3, 1, 0, 0, 1},
     {1, -1, 0, 0, -1, 2, 0, 0, 3, -3, 1, -3, -1, 1, 0, 1},
     1},
    {"with a w column",
     {2, 0, 0, 1, 0, 3, 0, 0, 1, 0, 4, 0, 0, 0, 1, 2},
     {8 / 17.0f, 0, 1 / 17.0f, -4 / 17.0f, 0, 1 / 3.0f, 0, 0, -2 / 17.0f, 0, 4 / 17.0f, 1 / 17.0f,
      1 / 17.0f, 0, -2 / 17.0f, 8 / 17.0f},
     51},
};

TEST(MatrixInverse, KnownInversesAndDeterminants) {
    for (const InverseCase& c : kInvertible) {
        Matrix out;
        // No case expects 0, so a determinant that is never written fails the check.
        float determinant = 0;
        EXPECT_EQ(d3dx::MatrixInverse(out, &determinant, c.m), out) << c.name;
        ExpectNear(out, c.inverse, 1e-6f, c.name);
        EXPECT_EQ(determinant, c.determinant) << c.name;
        // Times the original it gives the identity, in both orders.
        Matrix product;
        d3dx::MatrixMultiply(product, out, c.m);
        ExpectNear(product, kIdentity, 1e-6f, c.name);
        d3dx::MatrixMultiply(product, c.m, out);
        ExpectNear(product, kIdentity, 1e-6f, c.name);
    }
}

TEST(MatrixInverse, InPlaceAndWithoutDeterminant) {
    Matrix m;
    std::memcpy(m, kA, sizeof m);
    EXPECT_EQ(d3dx::MatrixInverse(m, nullptr, m), m);
    Matrix product;
    // The product needs kA itself, because m now holds the inverse.
    d3dx::MatrixMultiply(product, kA, m);
    ExpectNear(product, kIdentity, 1e-6f, "A x inverse(A)");
}

// Non-integer elements: the product with the original is the identity to float rounding.
TEST(MatrixInverse, GeneralMatrixGivesTheIdentityBack) {
    const Matrix m = {0.7f,  -1.3f, 2.25f, 0.1f, 3.5f, 0.01f, -0.4f, 1.9f,
                      -2.2f, 0.6f,  1.75f, 0.0f, 4.0f, -3.1f, 0.5f,  1.0f};
    Matrix inverse, product;
    // A failed inverse would leave this array uninitialised, so the test stops before the products
    // read it.
    ASSERT_NE(d3dx::MatrixInverse(inverse, nullptr, m), nullptr);
    d3dx::MatrixMultiply(product, m, inverse);
    ExpectNear(product, kIdentity, 1e-5f, "m x inverse");
    d3dx::MatrixMultiply(product, inverse, m);
    ExpectNear(product, kIdentity, 1e-5f, "inverse x m");
}

struct SingularCase {
    const char* name;
    Matrix m;
    // False where the determinant is not exactly zero, as with 1e-39; the test then checks only
    // the null result and the untouched target.
    bool zeroDeterminant;
};

const SingularCase kSingular[] = {
    {"zero", {}, true},
    {"zero scale on y", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}, true},
    {"repeated row", {1, 2, 3, 4, 0.3f, 0.7f, 1.1f, 0, 1, 2, 3, 4, 9, 8, 7, 6}, true},
    // Column 2 is column 0 plus column 1.
    {"dependent columns", {1, 2, 3, 0, 4, 5, 9, 0, 7, 8, 15, 1, 2, 1, 3, 1}, true},
    {"rank one", {1, 2, 3, 4, 2, 4, 6, 8, -1, -2, -3, -4, 0.5f, 1, 1.5f, 2}, true},
    {"not a number", {NAN, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, false},
    {"infinite", {INFINITY, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, false},
    // Invertible on paper, but 1e39 does not fit a float.
    {"inverse overflows", {1e-39f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, false},
};

TEST(MatrixInverse, SingularMatrixFailsAndLeavesTheTargetAlone) {
    for (const SingularCase& c : kSingular) {
        Matrix out;
        // The target starts with known values, so even a partial write before the failure is
        // noticed.
        std::memcpy(out, kB, sizeof out);
        // Starting at 1 shows that a zero was really stored, although the inverse itself failed.
        float determinant = 1;
        EXPECT_EQ(d3dx::MatrixInverse(out, &determinant, c.m), nullptr) << c.name;
        ExpectNear(out, kB, 0, c.name);
        if (c.zeroDeterminant) {
            EXPECT_EQ(determinant, 0) << c.name;
        }
    }
}

}  // namespace
