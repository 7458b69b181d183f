/*
 * Checks that the instance lookup keeps the first component it finds and searches again only once
 * that one has been destroyed, and that each world has its own kept instance. AddPanel builds in
 * the current world, so a TestWorld must exist before it is called. The steps between lookups let
 * destruction and scene loading take effect.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "game/core/SceneInstance.h"
#include "game/ui/ModePanels.h"
#include "tests/support/TestWorld.h"

using namespace game;

namespace {

hv_FreeForAllUI& AddPanel(const std::string& name, engine::Transform* parent = nullptr) {
    engine::GameObject& object = engine::GameObject::Create(name);
    if (parent) object.transform().SetParent(parent, false);
    return object.AddComponent<hv_FreeForAllUI>();
}

}  // namespace

TEST(SceneInstance, KeepsTheFirstFoundUntilItIsDestroyedThenFindsAnotherAfterASceneLoad) {
    hvtest::TestWorld tw;
    tw->scenes().Register("Next", [](engine::World&) { AddPanel("next-panel"); });
    engine::GameObject& canvas = engine::GameObject::Create("Canvas");
    hv_FreeForAllUI& first = AddPanel("first", &canvas.transform());
    tw.Step(1);
    ASSERT_EQ(SceneInstance<hv_FreeForAllUI>(), &first);

    // A later one that a fresh search would find first does not replace the kept instance.
    hv_FreeForAllUI& second = AddPanel("second", &canvas.transform());
    second.transform().SetAsFirstSibling();
    ASSERT_EQ(engine::FindObjectOfType<hv_FreeForAllUI>(true), &second);
    EXPECT_EQ(hv_FreeForAllUI::Instance(), &first);

    first.gameObject().SetActive(false);  // inactive objects count
    EXPECT_EQ(hv_FreeForAllUI::Instance(), &first);

    engine::Destroy(first.gameObject());
    tw.Step(1);
    EXPECT_EQ(hv_FreeForAllUI::Instance(), &second);

    ASSERT_TRUE(engine::SceneManager::LoadScene("Next"));
    tw.Step(1);
    // The kept `second` must have gone with the old scene, or this lookup would still return it.
    hv_FreeForAllUI* loaded = hv_FreeForAllUI::Instance();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->gameObject().name(), "next-panel");

    engine::Destroy(loaded->gameObject());
    tw.Step(1);
    EXPECT_EQ(hv_FreeForAllUI::Instance(), nullptr);
}

TEST(SceneInstance, EachWorldKeepsItsOwn) {
    hvtest::TestWorld a;
    hv_FreeForAllUI& inA = AddPanel("a");
    hvtest::TestWorld b;
    hv_FreeForAllUI& inB = AddPanel("b");
    // The world built last is the current one, so the lookup answers for b although a already has
    // a panel.
    EXPECT_EQ(hv_FreeForAllUI::Instance(), &inB);
    {
        // While the scope lives, a is current again; leaving the block brings b back, with its
        // kept instance unchanged.
        auto scope = a.Use();
        EXPECT_EQ(hv_FreeForAllUI::Instance(), &inA);
    }
    EXPECT_EQ(hv_FreeForAllUI::Instance(), &inB);
}
