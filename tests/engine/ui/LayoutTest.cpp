/*
 * Checks where rectangles end up on screen, worked out from anchors, pivot, position and size, and
 * then from layout groups. Coordinates start at the bottom left with y pointing up. World
 * rectangles are in pixels and follow the screen size and canvas scale when read, whereas rectSize
 * stays in canvas units. Layout groups place their children during a world step, so those tests
 * step before they read positions.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/render/Screen.h"
#include "engine/ui/UI.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// The size is a delta on top of the anchor span. With both anchors on one point it is the full
// size; with stretched anchors it is the difference from the parent, so -20 leaves a margin of 10
// on each side around a centred pivot.
RectTransform& Element(const char* name, Transform& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                       Vector2 position, Vector2 size) {
    GameObject& o = UIBuilder::CreateElement(name, &parent);
    auto& r = *o.GetComponent<RectTransform>();
    r.SetAnchors(anchorMin, anchorMax);
    r.setPivot(pivot);
    r.setAnchoredPosition(position);
    r.setSizeDelta(size);
    return r;
}

}  // namespace

TEST(RectTransform, AnchoredChildrenGetTheirScreenRectangles) {
    hvtest::TestWorld tw;
    Screen::SetResolution(1280, 720);
    GameObject& canvas = UIBuilder::CreateCanvas("Canvas");
    EXPECT_EQ(canvas.GetComponent<RectTransform>()->GetWorldRect(), UIRect(0, 0, 1280, 720));

    // Top-right corner, 10 units in from both edges.
    auto& corner = Element("Corner", canvas.transform(), {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {200, 100});
    // The pivot is the top-right corner at (1280 - 10, 720 - 10) = (1270, 710). Taking off the
    // size gives (1070, 610).
    EXPECT_EQ(corner.GetWorldRect(), UIRect(1070, 610, 200, 100));
    // Stretched with a 10 unit margin.
    auto& panel = Element("Panel", canvas.transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20});
    EXPECT_EQ(panel.GetWorldRect(), UIRect(10, 10, 1260, 700));
    // Centred in the panel, moved up.
    auto& title = Element("Title", panel.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 50}, {300, 40});
    // The panel's centre is (640, 360) and 50 up makes 410. Half the size off gives 640 - 150 =
    // 490 and 410 - 20 = 390.
    EXPECT_EQ(title.GetWorldRect(), UIRect(490, 390, 300, 40));
    // Bottom strip of the panel, full width.
    auto& bar = Element("Bar", panel.transform(), {0, 0}, {1, 0}, {0.5f, 0}, {0, 5}, {0, 30});
    // The y position counts from the panel's bottom edge at 10, not from the screen's: 10 + 5 =
    // 15.
    EXPECT_EQ(bar.GetWorldRect(), UIRect(10, 15, 1260, 30));
    EXPECT_EQ(bar.rectSize(), Vector2(1260, 30));

    Screen::SetResolution(640, 480);
    EXPECT_EQ(corner.GetWorldRect(), UIRect(430, 370, 200, 100)) << "anchors follow the screen";
}

TEST(RectTransform, CanvasScaleFactorScalesUnitsToPixels) {
    hvtest::TestWorld tw;
    Screen::SetResolution(1280, 720);
    GameObject& canvas = UIBuilder::CreateCanvas("Canvas");
    auto& box = Element("Box", canvas.transform(), {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50});
    canvas.GetComponent<Canvas>()->setScaleFactor(2.0f);
    EXPECT_EQ(box.GetWorldRect(), UIRect(20, 40, 200, 100));
    EXPECT_EQ(box.rectSize(), Vector2(100, 50));

    auto& scaler = canvas.AddComponent<CanvasScaler>();
    scaler.setUiScaleMode(ScaleMode::ScaleWithScreenSize);
    scaler.setReferenceResolution({640, 360});
    // Width and height agree here, 1280 / 640 = 720 / 360 = 2, so the match setting has no
    // influence yet.
    EXPECT_FLOAT_EQ(canvas.GetComponent<Canvas>()->effectiveScaleFactor(), 2.0f);
    scaler.setReferenceResolution({1280, 360});
    scaler.setMatchWidthOrHeight(0.5f);  // width says 1, height says 2: the geometric mean
    // The square root of 1 * 2 is about 1.414; a plain average would give 1.5.
    EXPECT_NEAR(canvas.GetComponent<Canvas>()->effectiveScaleFactor(), 1.41421f, 1e-4f);

    // A nested canvas is an ordinary element of the root one.
    GameObject& nested = UIBuilder::CreateCanvas("Nested");
    nested.transform().SetParent(&box.transform(), false);
    EXPECT_FALSE(nested.GetComponent<Canvas>()->isRootCanvas());
    scaler.setUiScaleMode(ScaleMode::ConstantPixelSize);
    // The nested canvas fills its parent box instead of the screen, and at constant pixel size the
    // box's units map one to one to pixels.
    EXPECT_EQ(nested.GetComponent<RectTransform>()->GetWorldRect(), UIRect(10, 20, 100, 50));
}

TEST(RectTransform, RootCanvasesAreListedInSortingOrder) {
    hvtest::TestWorld tw;
    UIBuilder::CreateCanvas("Hud", 0);
    UIBuilder::CreateCanvas("Cover", 100);
    UIBuilder::CreateCanvas("Menu", 10);
    GameObject& hidden = UIBuilder::CreateCanvas("Hidden", 5);
    // Its order of 5 would put it between Hud and Menu if inactive canvases were listed.
    hidden.SetActive(false);
    const auto canvases = SortedRootCanvases();
    ASSERT_EQ(canvases.size(), 3u);
    EXPECT_EQ(canvases[0]->name(), "Hud");
    EXPECT_EQ(canvases[1]->name(), "Menu");
    EXPECT_EQ(canvases[2]->name(), "Cover");
}

TEST(LayoutGroup, VerticalStacksActiveChildrenTopDown) {
    hvtest::TestWorld tw;
    Screen::SetResolution(1280, 720);
    GameObject& canvas = UIBuilder::CreateCanvas("Canvas");
    auto& list = Element("List", canvas.transform(), {0, 1}, {0, 1}, {0, 1}, {100, -100}, {300, 400});
    auto& layout = list.gameObject().AddComponent<VerticalLayoutGroup>();
    // Left, right, top, bottom.
    layout.setPadding({5, 5, 10, 0});
    layout.setSpacing(4);
    auto& a = Element("A", list.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 20});
    auto& hiddenRow = Element("Hidden", list.transform(), {0, 0}, {0, 0}, {0, 0}, {0, 0}, {50, 99});
    hiddenRow.gameObject().SetActive(false);
    auto& b = Element("B", list.transform(), {0, 0}, {0, 0}, {0, 0}, {0, 0}, {50, 30});
    tw.Step();  // the UI system lays out before drawing

    // The list spans x 100..400, y 220..620 (top at 620).
    EXPECT_EQ(a.GetWorldRect(), UIRect(105, 590, 290, 20));
    // Directly below A: 590 - 4 - 30 = 556. The inactive row takes neither height nor spacing.
    EXPECT_EQ(b.GetWorldRect(), UIRect(105, 556, 290, 30));

    auto& grid = list.gameObject().AddComponent<GridLayoutGroup>();
    // Both groups sit on the same object and would place the same children, so only one may be
    // enabled.
    layout.setEnabled(false);
    grid.setCellSize({100, 50});
    grid.setSpacing({10, 10});
    grid.setPadding({});
    hiddenRow.gameObject().SetActive(true);
    tw.Step();
    // 300 units hold two 100-unit cells with 10 between them (a third needs 320).
    EXPECT_EQ(a.GetWorldRect(), UIRect(100, 570, 100, 50));
    EXPECT_EQ(hiddenRow.GetWorldRect(), UIRect(210, 570, 100, 50));
    // The third child wraps to the second row: 570 - 10 - 50 = 510.
    EXPECT_EQ(b.GetWorldRect(), UIRect(100, 510, 100, 50));
}
