/*
 * Checks 4x4 matrices as a transform pipeline: storage layout, composition from position, rotation
 * and scale, inversion, and projection into a clip cube that runs from -1 to 1 on each axis.
 * Matrices multiply column vectors, so a product applies its rightmost factor first. Most results
 * are checked by sending a point or direction through the matrix and comparing it with a
 * hand-derived answer.
 */
#include <gtest/gtest.h>

#include "engine/math/Matrix4x4.h"
#include "tests/engine/math/MathTestUtil.h"

namespace engine {
namespace {

using testutil::Near;
using testutil::SameRot;

::testing::AssertionResult MatNear(const Matrix4x4& a, const Matrix4x4& b, float eps = 1e-4f) {
    // The index in the failure text is column-major: element i is row i % 4, column i / 4, so 12
    // is the x translation.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > eps)
            return ::testing::AssertionFailure() << "element " << i << "\n" << a << "\nvs\n" << b;
    return ::testing::AssertionSuccess();
}

TEST(Matrix4x4, StorageIsColumnMajor) {
    const Matrix4x4 t = Matrix4x4::Translate({1, 2, 3});
    EXPECT_EQ(t.m[12], 1);
    EXPECT_EQ(t.m[13], 2);
    EXPECT_EQ(t.m[14], 3);
    // Call syntax takes row first, then column, so (0, 3) reads the same value as m[12].
    EXPECT_EQ(t(0, 3), 1);
    EXPECT_TRUE(Near(static_cast<Vector3>(t.GetColumn(3)), {1, 2, 3}));
    EXPECT_TRUE(Near(static_cast<Vector3>(t.GetRow(0)), {1, 0, 0}));
    EXPECT_EQ(t.transpose()(3, 0), 1);
}

TEST(Matrix4x4, TrsAppliesScaleThenRotationThenTranslation) {
    const Vector3 pos{10, 0, -5};
    const Quaternion rot = Quaternion::Euler(0, 90, 0);
    const Vector3 scale{2, 3, 4};
    const Matrix4x4 m = Matrix4x4::TRS(pos, rot, scale);
    const Vector3 p{1, 1, 1};
    // With these numbers, scaling gives (2, 3, 4), the 90 degree yaw turns that into (4, 3, -2),
    // and adding the position gives (14, 3, -7).
    EXPECT_TRUE(Near(m.MultiplyPoint3x4(p), pos + rot * Vector3::Scale(p, scale)));
    // For an affine matrix w stays 1, so the version that divides by w must agree with the one
    // that skips it.
    EXPECT_TRUE(Near(m.MultiplyPoint(p), m.MultiplyPoint3x4(p)));
    // Directions take rotation and scale but no translation: forward is stretched by the z scale
    // of 4, then turned to the right.
    EXPECT_TRUE(Near(m.MultiplyVector(Vector3::forward()), Vector3::right() * 4));
    EXPECT_TRUE(MatNear(m, Matrix4x4::Translate(pos) * Matrix4x4::Rotate(rot) * Matrix4x4::Scale(scale)));
    EXPECT_TRUE(Near(m.GetPosition(), pos));
    EXPECT_TRUE(SameRot(m.rotation(), rot));
    EXPECT_TRUE(Near(m.lossyScale(), scale));
}

TEST(Matrix4x4, ParentTimesChildGivesWorld) {
    const Matrix4x4 parent = Matrix4x4::TRS({0, 1, 0}, Quaternion::Euler(0, 90, 0), Vector3::one() * 2);
    const Matrix4x4 child = Matrix4x4::TRS({0, 0, 1}, Quaternion::identity(), Vector3::one());
    // The child sits 1 m ahead of the parent in parent space: 2 m to the parent's right in the world.
    EXPECT_TRUE(Near((parent * child).GetPosition(), {2, 1, 0}));
}

TEST(Matrix4x4, InverseTimesMatrixIsIdentity) {
    const Matrix4x4 m = Matrix4x4::TRS({3, -2, 7}, Quaternion::Euler(25, 140, -60), {1, 2, 0.5f});
    EXPECT_TRUE(MatNear(m * m.inverse(), Matrix4x4::identity()));
    EXPECT_TRUE(MatNear(m.inverse() * m, Matrix4x4::identity()));
    // The determinant is the product of the scale factors, 1 * 2 * 0.5 = 1; rotation and
    // translation do not change it.
    EXPECT_NEAR(m.determinant(), 1.0f, 1e-4f);
    // A singular matrix has no inverse, and the expected answer is the zero matrix rather than
    // infinities or NaN.
    EXPECT_TRUE(Matrix4x4::zero().inverse() == Matrix4x4::zero());
    const Matrix4x4 p = Matrix4x4::Perspective(60, 1.5f, 0.3f, 1000);
    EXPECT_TRUE(MatNear(p * p.inverse(), Matrix4x4::identity()));
    EXPECT_TRUE(Matrix4x4::identity().isIdentity());
}

TEST(Matrix4x4, PerspectiveMapsFrustumToClipCube) {
    const float n = 0.5f, f = 100;
    const Matrix4x4 p = Matrix4x4::Perspective(90, 2, n, f);
    // View space looks along positive z, and depth runs from -1 at the near plane to 1 at the far
    // plane after the divide by w.
    EXPECT_TRUE(Near(p.MultiplyPoint({0, 0, n}), {0, 0, -1}));
    EXPECT_TRUE(Near(p.MultiplyPoint({0, 0, f}), {0, 0, 1}, 1e-3f));
    // 90 degrees vertical: the top edge at distance d is y = d; aspect 2 puts the right edge at x = 2d.
    EXPECT_TRUE(Near(p.MultiplyPoint({0, 10, 10}), {0, 1, p.MultiplyPoint({0, 0, 10}).z}));
    EXPECT_NEAR(p.MultiplyPoint({20, 0, 10}).x, 1, 1e-5f);
    const Vector4 clip = p * Vector4(1, 2, 10, 1);
    // Clip w carries the view depth, here z = 10, which is what makes distant objects smaller
    // after the divide.
    EXPECT_NEAR(clip.w, 10, 1e-5f);
}

TEST(Matrix4x4, CameraPipelineWithLookAt) {
    // A camera at (0, 0, -10) looking at the origin sees the origin in the screen centre.
    const Matrix4x4 camera = Matrix4x4::LookAt({0, 0, -10}, Vector3::zero(), Vector3::up());
    // LookAt yields the camera's own placement in the world, so it has to be inverted to take
    // world points into view space before projecting.
    const Matrix4x4 worldToClip = Matrix4x4::Perspective(60, 1, 0.1f, 100) * camera.inverse();
    const Vector3 centre = worldToClip.MultiplyPoint(Vector3::zero());
    EXPECT_NEAR(centre.x, 0, 1e-5f);
    EXPECT_NEAR(centre.y, 0, 1e-5f);
    EXPECT_GT(worldToClip.MultiplyPoint({1, 0, 0}).x, 0);  // world right is screen right
    EXPECT_GT(worldToClip.MultiplyPoint({0, 1, 0}).y, 0);  // world up is screen up
    const Matrix4x4 side = Matrix4x4::LookAt({5, 0, 0}, Vector3::zero(), Vector3::up());
    EXPECT_TRUE(Near(side.MultiplyVector(Vector3::forward()), Vector3::left()));
}

TEST(Matrix4x4, OrthoMapsBoxToClipCube) {
    const Matrix4x4 o = Matrix4x4::Ortho(0, 800, 0, 600, -1, 1);
    // The arguments run left, right, bottom, top, near, far, so opposite corners of the box must
    // land on opposite corners of the cube.
    EXPECT_TRUE(Near(o.MultiplyPoint({0, 0, -1}), {-1, -1, -1}));
    EXPECT_TRUE(Near(o.MultiplyPoint({800, 600, 1}), {1, 1, 1}));
}

}  // namespace
}  // namespace engine
