/*
 * Checks an axis-aligned box and a ray by exact small numbers. Boxes are built from a centre and a
 * full size, then queried for corners, grown by points and boxes, and tested against other boxes
 * and rays. Surfaces count as part of the box throughout.
 */
#include <gtest/gtest.h>

#include "engine/render/Bounds.h"
#include "engine/render/Ray.h"

using namespace engine;

TEST(Ray, NormalisesDirectionAndWalksAlongIt) {
    const Ray ray({1, 2, 3}, {0, 0, 5});
    EXPECT_EQ(ray.direction, Vector3(0, 0, 1));
    EXPECT_EQ(ray.GetPoint(2.5f), Vector3(1, 2, 5.5f));
}

TEST(Bounds, CornersSizeAndContainsIncludingTheSurface) {
    // The second argument is the full size, so extents are half of it: z spans 0 - 3 to 0 + 3.
    const Bounds b({1, 0, 0}, {2, 4, 6});
    EXPECT_EQ(b.extents, Vector3(1, 2, 3));
    EXPECT_EQ(b.min(), Vector3(0, -2, -3));
    EXPECT_EQ(b.max(), Vector3(2, 2, 3));
    EXPECT_EQ(b.size(), Vector3(2, 4, 6));
    EXPECT_TRUE(b.Contains({2, 2, 3}));
    EXPECT_TRUE(b.Contains({1, 0, 0}));
    EXPECT_FALSE(b.Contains({2.01f, 0, 0}));
    EXPECT_FALSE(b.Contains({1, 0, -3.01f}));
}

TEST(Bounds, EncapsulateGrowsToPointsAndBoxes) {
    // A box of zero size still covers its centre, so the origin stays inside as it grows.
    Bounds b({0, 0, 0}, {0, 0, 0});
    b.Encapsulate(Vector3{2, -1, 0});
    EXPECT_EQ(b.min(), Vector3(0, -1, 0));
    EXPECT_EQ(b.max(), Vector3(2, 0, 0));
    // The added box spans y 4 to 6 and x -1 to 1, so max x keeps its 2.
    b.Encapsulate(Bounds({0, 5, 0}, {2, 2, 2}));
    EXPECT_EQ(b.min(), Vector3(-1, -1, -1));
    EXPECT_EQ(b.max(), Vector3(2, 6, 1));
}

TEST(Bounds, IntersectsWhenOverlappingOrTouching) {
    const Bounds a({0, 0, 0}, {2, 2, 2});
    EXPECT_TRUE(a.Intersects(Bounds({1.5f, 0, 0}, {1, 1, 1})));
    EXPECT_TRUE(a.Intersects(Bounds({2, 0, 0}, {2, 2, 2})));  // faces touch
    EXPECT_FALSE(a.Intersects(Bounds({0, 2.1f, 0}, {2, 2, 2})));
}

TEST(Bounds, IntersectRayReportsEntryDistance) {
    const Bounds box({0, 0, 10}, {2, 2, 2});
    struct Case {
        const char* what;
        Ray ray;
        bool hit;
        float distance;
    };
    // The box covers z 9 to 11. The diagonal ray reaches x = -1 after 8 * sqrt(2) and z = 9 after
    // 9 * sqrt(2); the later one is the entry.
    const Case cases[] = {
            {"straight on", Ray({0, 0, 0}, {0, 0, 1}), true, 9.0f},
            {"from inside", Ray({0, 0, 10}, {1, 0, 0}), true, 0.0f},
            {"pointing away", Ray({0, 0, 0}, {0, 0, -1}), false, 0.0f},
            {"passes beside", Ray({0, 1.5f, 0}, {0, 0, 1}), false, 0.0f},
            {"parallel inside the slab", Ray({0.5f, 0.5f, 0}, {0, 0, 1}), true, 9.0f},
            {"diagonal", Ray({-9, 0, 0}, {1, 0, 1}), true, 9.0f * 1.41421356f},
            {"grazes an edge", Ray({1, 1, 0}, {0, 0, 1}), true, 9.0f},
    };
    for (const Case& c : cases) {
        float distance = -1.0f;
        EXPECT_EQ(box.IntersectRay(c.ray, distance), c.hit) << c.what;
        if (c.hit)
            EXPECT_NEAR(distance, c.distance, 1e-4f) << c.what;
        else
            EXPECT_EQ(distance, -1.0f) << c.what << ": a miss leaves distance alone";
    }
}
