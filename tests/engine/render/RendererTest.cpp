/*
 * Checks what renderers share and what they own: materials, primitive meshes, line points and
 * trail points. Material tests follow one shared material through two renderers, and mesh tests
 * verify size, winding and index checks. The remaining tests move transforms and then read bounds
 * or positions back in world space. Refused input is expected to leave the object unchanged and
 * log an error.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/render/Render.h"
#include "tests/support/TestWorld.h"

using namespace engine;

TEST(Renderer, MaterialClonesTheSharedMaterialOnceSoTintsStayLocal) {
    hvtest::TestWorld tw;
    auto shared = Material::Create("Sleeves");
    auto& a = GameObject::Create("a").AddComponent<MeshRenderer>();
    auto& b = GameObject::Create("b").AddComponent<MeshRenderer>();
    a.setSharedMaterial(shared);
    b.setSharedMaterial(shared);

    // The first call to material() replaces the slot's shared material with a private copy;
    // sharedMaterial() reads the slot without copying.
    auto own = a.material();
    ASSERT_NE(own, shared);
    EXPECT_EQ(own->name(), "Sleeves (Instance)");
    EXPECT_EQ(a.material(), own) << "cloned only on the first access";
    EXPECT_EQ(a.sharedMaterial(), own) << "after cloning the slot holds the copy";
    own->setColor({0.1f, 0.1f, 1, 1});
    EXPECT_EQ(shared->color(), Color::white());
    EXPECT_EQ(b.sharedMaterial()->color(), Color::white());

    b.sharedMaterial()->setMainTexture("Team1Sleeves");
    EXPECT_EQ(shared->mainTexture(), "Team1Sleeves") << "editing the shared material reaches every user";
    // The copy was made before this texture was set, so later edits to the shared material do not
    // reach it.
    EXPECT_EQ(own->mainTexture(), "");
    EXPECT_TRUE(shared->HasProperty("_Color"));
    EXPECT_FALSE(shared->HasProperty("_Glossiness"));
}

TEST(Renderer, EmptySlotGetsADefaultMaterial) {
    hvtest::TestWorld tw;
    auto& r = GameObject::Create("r").AddComponent<MeshRenderer>();
    // Reading the shared slot creates nothing; the default appears with the first material() call
    // below.
    EXPECT_EQ(r.sharedMaterial(), nullptr);
    ASSERT_NE(r.material(), nullptr);
    EXPECT_EQ(r.material()->color(), Color::white());
}

TEST(Mesh, PrimitivesHaveTheDocumentedSizeAndFaceOutwards) {
    struct Case {
        PrimitiveType type;
        Vector3 size;
    };
    const Case cases[] = {{PrimitiveType::Cube, {1, 1, 1}},    {PrimitiveType::Sphere, {1, 1, 1}},
                          {PrimitiveType::Capsule, {1, 2, 1}}, {PrimitiveType::Cylinder, {1, 2, 1}},
                          {PrimitiveType::Plane, {10, 0, 10}}, {PrimitiveType::Quad, {1, 1, 0}}};
    for (const Case& c : cases) {
        auto mesh = Mesh::CreatePrimitive(c.type);
        EXPECT_EQ(mesh->bounds().center, Vector3::zero()) << ToString(c.type);
        EXPECT_LT((mesh->bounds().size() - c.size).magnitude(), 1e-4f)
                << ToString(c.type) << " " << mesh->bounds().size();
        ASSERT_GT(mesh->triangleCount(), 0);
        // There is one normal per vertex, so the same index can be used in both arrays below.
        ASSERT_EQ(mesh->normals().size(), mesh->vertices().size());
        const auto& v = mesh->vertices();
        const auto& t = mesh->triangles();
        for (size_t i = 0; i < t.size(); i += 3) {
            // The cross product of two edges gives the side the winding faces. A positive dot
            // product with the stored normal means both agree.
            const Vector3 face = Vector3::Cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
            EXPECT_GT(Vector3::Dot(face, mesh->normals()[t[i]]), 0.0f) << ToString(c.type) << " triangle " << i / 3;
            // A flat shape passes through the origin, so its triangle centres lie in its own plane
            // and cannot tell outside from inside.
            if (c.type != PrimitiveType::Plane && c.type != PrimitiveType::Quad) {
                // The closed shapes are convex and centred on the origin, so the direction from
                // the origin to a triangle's centre points outwards.
                const Vector3 centroid = (v[t[i]] + v[t[i + 1]] + v[t[i + 2]]) / 3.0f;
                EXPECT_GE(Vector3::Dot(face, centroid), 0.0f) << ToString(c.type) << ": closed shapes face outwards";
            }
        }
    }
    EXPECT_EQ(Mesh::CreatePrimitive(PrimitiveType::Quad)->normals().front(), Vector3::back());
}

TEST(Mesh, RefusesTrianglesThatPointPastTheVertices) {
    hvtest::TestWorld tw;
    Mesh mesh("custom");
    mesh.setVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    EXPECT_TRUE(mesh.setTriangles({0, 1, 2}));
    // Three vertices allow indices 0 to 2, so 3 is refused. The next call fails because two
    // indices do not make a whole triangle.
    EXPECT_FALSE(mesh.setTriangles({0, 1, 3}));
    EXPECT_FALSE(mesh.setTriangles({0, 1}));
    EXPECT_EQ(mesh.triangleCount(), 1) << "a refused set leaves the mesh as it was";
    EXPECT_TRUE(tw->logHistory().Contains("out of range", LogLevel::Error));
    mesh.RecalculateNormals();
    // The edges are (0, 1, 0) and (1, 0, 0), and their cross product is (0, 0, -1).
    EXPECT_EQ(mesh.normals()[0], Vector3::back()) << "clockwise seen from -z faces -z";
}

TEST(MeshRenderer, WorldBoundsFollowTheTransformAndPrimitivesAreShared) {
    hvtest::TestWorld tw;
    GameObject& object = GameObject::Create("box");
    auto& r = object.AddComponent<MeshRenderer>();
    r.setPrimitive(PrimitiveType::Cube);
    object.transform().setPosition({3, 1, 0});
    object.transform().setLocalScale({2, 4, 2});
    object.transform().setRotation(Quaternion::Euler(0, 45, 0));
    const Bounds b = r.bounds();
    EXPECT_EQ(b.center, Vector3(3, 1, 0));
    // The scaled cube has a 2 by 2 footprint. Turned 45 degrees about y, its widest extent is the
    // diagonal, 2 * sqrt(2), about 2.83; the height stays 4.
    EXPECT_NEAR(b.size().x, 2.0f * std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(b.size().y, 4.0f, 1e-4f);

    auto& other = GameObject::Create("other").AddComponent<MeshRenderer>();
    other.setPrimitive(PrimitiveType::Cube);
    // Compares mesh pointers: two renderers with the same primitive use one mesh object.
    EXPECT_EQ(other.sharedMesh(), r.sharedMesh());
    EXPECT_EQ(r.primitive(), PrimitiveType::Cube);
}

TEST(LineRenderer, SetsPointsInRangeAndRefusesOthers) {
    hvtest::TestWorld tw;
    auto& line = GameObject::Create("line").AddComponent<LineRenderer>();
    EXPECT_EQ(line.positionCount(), 2);
    line.SetPosition(1, {0, 5, 0});
    EXPECT_EQ(line.GetPosition(1), Vector3(0, 5, 0));
    // A new line has points 0 and 1. Setting index 2 does not make the line longer.
    line.SetPosition(2, {9, 9, 9});
    EXPECT_TRUE(tw->logHistory().Contains("out of bounds", LogLevel::Error));
    EXPECT_EQ(line.positionCount(), 2);

    line.setUseWorldSpace(false);
    line.transform().setPosition({1, 0, 0});
    // With local points the transform is applied on reading: (0, 5, 0) moved by (1, 0, 0).
    EXPECT_EQ(line.GetWorldPosition(1), Vector3(1, 5, 0));
    EXPECT_TRUE(line.bounds().Contains({1, 5, 0}));
}

TEST(TrailRenderer, RecordsMovementAndForgetsOldPoints) {
    hvtest::TestWorld tw;
    auto& trail = GameObject::Create("trail").AddComponent<TrailRenderer>();
    // Points are laid 0.1 s apart, so after the last step those aged 0 to 0.4 s fit in 0.45 s, and
    // the one aged 0.5 s is gone. Index 0 is the oldest.
    trail.setTime(0.45f);
    for (int i = 0; i < 10; ++i) {
        trail.transform().setPosition({static_cast<float>(i), 0, 0});
        tw.Step(1, 0.1f);
    }
    // Points from the last 0.45 s only: positions 5..9.
    ASSERT_EQ(trail.positionCount(), 5);
    EXPECT_EQ(trail.GetPosition(0), Vector3(5, 0, 0));
    EXPECT_EQ(trail.GetPosition(4), Vector3(9, 0, 0));
    // The point at x = 5 now exceeds the time limit and no new one replaces it, leaving 4.
    tw.Step(1, 0.1f);
    EXPECT_EQ(trail.positionCount(), 4) << "standing still adds nothing";
}
