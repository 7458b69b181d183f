/*
 * Follows the rows of a ListView through updates, clearing and a rebuild from within a click. Rows
 * come from a template registered by name in the world or from a builder function, and SetItems
 * binds each one to its index. A counter in the row factory tells reused rows from new ones.
 * Surplus rows are hidden at once but destroyed only when the world steps, so child counts are
 * checked after a step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/ui/UI.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// A room row: a name label and a join button.
void RegisterRow(World& world, int& built) {
    // The counter is captured by reference and the template stays registered in the world, so the
    // counter has to outlive it.
    world.templates().Register("RoomRow", [&built](World&) -> GameObject& {
        ++built;
        GameObject& row = UIBuilder::CreateElement("RoomRow");
        UIBuilder::CreateElement("Name", &row.transform()).AddComponent<Text>();
        UIBuilder::CreateElement("Join", &row.transform()).AddComponent<Button>();
        return row;
    });
}

std::vector<std::string> ContentNames(const Transform& content) {
    std::vector<std::string> out;
    for (int i = 0; i < content.childCount(); ++i) {
        const GameObject& child = content.GetChild(i)->gameObject();
        // Rows waiting for destruction are inactive but still children, so they are left out. Each
        // active child needs a Text somewhere below it, as the pointer is used unchecked.
        if (child.activeSelf()) out.push_back(child.GetComponentInChildren<Text>()->text());
    }
    return out;
}

}  // namespace

TEST(ListView, ReusesRowsAndDropsSurplusOnesAtOnce) {
    int built = 0;  // outlives the world: hooks may write to it at shutdown
    hvtest::TestWorld tw;
    RegisterRow(tw.world(), built);
    GameObject& panel = UIBuilder::CreateElement("RoomList");
    GameObject& content = UIBuilder::CreateElement("Content", &panel.transform());
    auto& list = panel.AddComponent<ListView>();
    list.setContent(&content.transform());
    list.setRowTemplate("RoomRow");
    std::vector<std::string> rooms = {"alpha", "beta", "gamma"};
    // The lambda refers to the vector itself, so a test changes the names first and then calls
    // SetItems to write them into the rows.
    auto bind = [&](GameObject& row, int i) {
        row.GetComponentInChildren<Text>()->setText(rooms[static_cast<size_t>(i)]);
    };

    ASSERT_TRUE(list.SetItems(3, bind));
    EXPECT_EQ(ContentNames(content.transform()), rooms);
    EXPECT_EQ(built, 3);
    // A Ref turns false once its object is destroyed, which lets the test watch a row without
    // keeping it alive.
    Ref<GameObject> firstRow = list.row(0);

    rooms = {"delta", "epsilon", "zeta", "eta", "theta"};
    ASSERT_TRUE(list.SetItems(5, bind));
    EXPECT_EQ(built, 5) << "three rows reused, two built";
    EXPECT_EQ(list.row(0), firstRow.get());
    EXPECT_EQ(ContentNames(content.transform()), rooms);

    rooms = {"iota", "kappa"};
    // The last of five rows falls outside the two that stay. It must still exist right after the
    // update and be gone after the step.
    Ref<GameObject> surplus = list.row(4);
    ASSERT_TRUE(list.SetItems(2, bind));
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(ContentNames(content.transform()), rooms) << "surplus rows are hidden at once";
    EXPECT_TRUE(surplus);
    tw.Step();
    EXPECT_FALSE(surplus) << "and destroyed at the end of the frame";
    EXPECT_EQ(content.transform().childCount(), 2);
    EXPECT_EQ(built, 5);

    list.Clear();
    EXPECT_EQ(list.rowCount(), 0);
    tw.Step();
    EXPECT_FALSE(firstRow);
    EXPECT_EQ(content.transform().childCount(), 0);
}

TEST(ListView, WithoutReuseEveryUpdateRebuildsTheRowsFromABuilder) {
    int built = 0;  // outlives the world: hooks may write to it at shutdown
    hvtest::TestWorld tw;
    GameObject& panel = UIBuilder::CreateElement("Friends");
    auto& list = panel.AddComponent<ListView>();
    list.setReuseRows(false);
    list.setRowBuilder([&](World&) -> GameObject& {
        ++built;
        return UIBuilder::CreateElement("Friend");
    });
    // Without setContent the rows go directly under the list's own object, and a null bind leaves
    // them as built.
    ASSERT_TRUE(list.SetItems(2, nullptr));
    ASSERT_TRUE(list.SetItems(2, nullptr));
    // Two rows for each of two updates. The first pair leaves the panel with the step below.
    EXPECT_EQ(built, 4);
    EXPECT_EQ(list.rowCount(), 2);
    tw.Step();
    EXPECT_EQ(panel.transform().childCount(), 2);
}

TEST(ListView, RowCanRebuildTheListFromItsOwnButton) {
    int built = 0;  // outlives the world: hooks may write to it at shutdown
    hvtest::TestWorld tw;
    RegisterRow(tw.world(), built);
    GameObject& panel = UIBuilder::CreateElement("RoomList");
    auto& list = panel.AddComponent<ListView>();
    list.setRowTemplate("RoomRow");
    int clicks = 0;
    // Spelled out as std::function because the lambda passes itself to SetItems, which auto would
    // not allow.
    std::function<void(GameObject&, int)> bind = [&](GameObject& row, int) {
        auto* button = row.GetComponentInChildren<Button>();
        // A reused row keeps the listeners of its last binding; without this a single click would
        // run several of them.
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener([&] {
            ++clicks;
            list.Clear();            // destroys the clicked row while its button runs
            list.SetItems(1, bind);  // and builds the list again
        });
    };
    ASSERT_TRUE(list.SetItems(2, bind));
    ASSERT_TRUE(list.row(1)->GetComponentInChildren<Button>()->Click());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(list.rowCount(), 1);
    tw.Step();
    EXPECT_EQ(panel.transform().childCount(), 1);
    // Two rows for the first list and one for the rebuilt list: rows given up by Clear are not
    // used again.
    EXPECT_EQ(built, 3);
}

TEST(ListView, UnknownTemplateFailsWithAnError) {
    hvtest::TestWorld tw;
    auto& list = UIBuilder::CreateElement("List").AddComponent<ListView>();
    list.setRowTemplate("NoSuchRow");
    // The call fails as a whole and leaves no rows, and the error log names the template that was
    // asked for.
    EXPECT_FALSE(list.SetItems(3, nullptr));
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_TRUE(tw->logHistory().Contains("NoSuchRow", LogLevel::Error));
}
