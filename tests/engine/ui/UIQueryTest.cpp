/*
 * Drives small UI trees through UIQuery, which finds widgets by name or path and reads or operates
 * them. The first test reads, types, chooses and clicks its way through one menu, then takes away
 * interactability, opacity and active state in turn to see what a query still finds or accepts.
 * The second limits a query to one root, so that rows with equally named children can be told
 * apart. In both, the TestWorld is created before the first UI object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/ui/UI.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// A small lobby menu: a title, a name field, a region dropdown, a bots toggle and a join button.
struct Menu {
    // Puts all widgets under one CanvasGroup on the Lobby panel, so a single switch there reaches
    // all of them. The members are plain pointers into the world, so a Menu is of use only while
    // its TestWorld lives.
    explicit Menu() {
        GameObject& canvas = UIBuilder::CreateCanvas("Canvas");
        GameObject& panel = UIBuilder::CreateElement("Lobby", &canvas.transform());
        group = &panel.AddComponent<CanvasGroup>();
        // The tags are there to be removed: ReadText must answer LOBBY, not the markup.
        UIBuilder::CreateElement("Title", &panel.transform()).AddComponent<Text>().setText("<b>LOBBY</b>");
        name = &UIBuilder::CreateElement("NameField", &panel.transform()).AddComponent<InputField>();
        name->setCharacterLimit(20);
        region = &UIBuilder::CreateElement("Region", &panel.transform()).AddComponent<Dropdown>();
        region->AddOptions(std::vector<std::string>{"eu", "us"});
        bots = &UIBuilder::CreateElement("Bots", &panel.transform()).AddComponent<Toggle>();
        GameObject& join = UIBuilder::CreateElement("JoinButton", &panel.transform());
        button = &join.AddComponent<Button>();
        UIBuilder::CreateElement("Label", &join.transform()).AddComponent<Text>().setText("JOIN");
    }
    CanvasGroup* group;
    InputField* name;
    Dropdown* region;
    Toggle* bots;
    Button* button;
};

}  // namespace

TEST(UIQuery, DrivesAMenuByNameAsAUserWould) {
    std::vector<std::string> submitted;  // outlives the world: hooks may write to it at shutdown
    int joins = 0;                       // outlives the world: hooks may write to it at shutdown
    hvtest::TestWorld tw;
    Menu menu;
    menu.name->onSubmit.AddListener([&](const std::string& n) { submitted.push_back(n); });
    menu.button->onClick.AddListener([&] { ++joins; });
    UIQuery ui;

    EXPECT_EQ(ui.ReadText("Title"), std::optional<std::string>("LOBBY"));
    // A path need not start at the canvas. JoinButton has no Text of its own, so the answer comes
    // from its Label child.
    EXPECT_EQ(ui.ReadText("Lobby/JoinButton"), std::optional<std::string>("JOIN")) << "a button reads as its label";
    EXPECT_EQ(ui.ReadText("Missing"), std::nullopt);
    // The third argument also submits, which is why onSubmit has received Ann once by the next
    // check.
    EXPECT_TRUE(ui.Type("NameField", "Ann", true));
    EXPECT_EQ(submitted, (std::vector<std::string>{"Ann"}));
    // Retype replaces what is in the field; appending would have given AnnBob.
    EXPECT_TRUE(ui.Retype("NameField", "Bob"));
    EXPECT_EQ(ui.ReadText("NameField"), std::optional<std::string>("Bob"));
    EXPECT_TRUE(ui.ChooseOption("Region", "us"));
    // Indexes start at zero, so us, the second option, is 1.
    EXPECT_EQ(ui.ReadDropdown("Region"), std::optional<int>(1));
    EXPECT_FALSE(ui.ChooseOption("Region", "mars"));
    EXPECT_TRUE(ui.SetToggle("Bots", true));
    EXPECT_EQ(ui.ReadToggle("Bots"), std::optional<bool>(true));
    EXPECT_TRUE(ui.Click("Canvas/Lobby/JoinButton"));
    EXPECT_EQ(joins, 1);

    // The button's and the field's own flags stay untouched; the group above them is enough to
    // have both calls refused and a warning logged.
    menu.group->setInteractable(false);
    EXPECT_FALSE(ui.IsInteractable("JoinButton"));
    EXPECT_FALSE(ui.Click("JoinButton"));
    EXPECT_FALSE(ui.Type("NameField", "x"));
    EXPECT_TRUE(tw->logHistory().Contains("not interactable", LogLevel::Warning));
    menu.group->setInteractable(true);
    // At alpha zero the title is still active, but it counts as not visible because of the group
    // above it.
    menu.group->setAlpha(0.0f);
    EXPECT_FALSE(ui.IsVisible("Title"));
    menu.group->setAlpha(1.0f);
    EXPECT_TRUE(ui.IsVisible("Title"));

    menu.button->gameObject().SetActive(false);
    EXPECT_FALSE(ui.Exists("JoinButton")) << "inactive widgets are not found by default";
    // A null root sets no limit on the search, and true includes inactive objects.
    EXPECT_TRUE(UIQuery(nullptr, true).Exists("JoinButton"));
    EXPECT_EQ(joins, 1);

    const std::string dump = ui.Dump();
    EXPECT_NE(dump.find("Title [text \"LOBBY\"]"), std::string::npos) << dump;
    // The field keeps the focus it got from typing, even after the other widgets were used.
    EXPECT_NE(dump.find("NameField [input \"Bob\", focused]"), std::string::npos) << dump;
}

TEST(UIQuery, ScopedQueryFindsRowsBelowItsRootOnly) {
    hvtest::TestWorld tw;
    GameObject& a = UIBuilder::CreateElement("RowA");
    UIBuilder::CreateElement("Name", &a.transform()).AddComponent<Text>().setText("first");
    GameObject& b = UIBuilder::CreateElement("RowB");
    UIBuilder::CreateElement("Name", &b.transform()).AddComponent<Text>().setText("second");
    // Both rows have a child called Name; without a root the query answers with the one from RowA,
    // which was created first.
    EXPECT_EQ(UIQuery().ReadText("Name"), std::optional<std::string>("first"));
    EXPECT_EQ(UIQuery(&b).ReadText("Name"), std::optional<std::string>("second"));
    // The root itself can be matched by name, and the texts below it are gathered.
    EXPECT_EQ(UIQuery(&b).ReadTexts("RowB"), (std::vector<std::string>{"second"}));
    Destroy(b);
    // The query is made after Destroy but before the Step that completes it, so it holds a root
    // that disappears under it and must notice that by itself.
    UIQuery scoped(&b);
    tw.Step();
    EXPECT_FALSE(scoped.Exists("Name")) << "a destroyed root finds nothing";
}
