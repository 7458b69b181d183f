/*
 * Fills the kill camera's panel directly, without a camera or a match, and reads back its texts
 * and weapon icon. One panel serves all the rows, so each Show must also undo what the previous
 * row displayed.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "game/cameras/KillCamUI.h"
#include "game/core/GameData.h"
#include "game/player/PlayerHealthManager.h"
#include "game/ui/UIReferences.h"
#include "tests/support/TestWorld.h"

using namespace game;

TEST(KillCamUI, ShowsTheKillerWithoutTheDeadBotSuffixAndOnlyRealWeapons) {
    hvtest::TestWorld tw;
    hv_KillCamUI& panel = hv_KillCamUI::Build(engine::GameObject::Create("KillCamView"));
    const hv_GameData* data = hv_GameData::Instance();
    ASSERT_NE(data, nullptr);
    // The rows use weapon ids 0 and 1 as indices into this list.
    ASSERT_GE(data->AllWeapons.size(), 2u);
    struct Case {
        std::string killer;
        int gunID;
        std::string name;
        bool weaponShown;
    };
    // Id 0 is a real weapon, while the fall id and -1 hide both weapon elements. The last name
    // must keep its tags as visible text after Strip, so they cannot act as markup.
    for (const Case& c : {Case{"Bot7 (die)", 1, "Bot7", true}, Case{"Alice", 0, "Alice", true},
                          Case{"Alice", hv_PlayerHealthManager::FallWeaponID, "Alice", false},
                          Case{"<b>Eve</b>", -1, "<b>Eve</b>", false}}) {
        SCOPED_TRACE(c.killer);
        panel.Show(c.killer, c.gunID);
        EXPECT_EQ(engine::RichText::Strip(panel.KillerNameText->text()), c.name);
        EXPECT_EQ(panel.GunNameText->gameObject().activeSelf(), c.weaponShown);
        EXPECT_EQ(panel.GunImage->gameObject().activeSelf(), c.weaponShown);
        if (c.weaponShown) {
            EXPECT_EQ(panel.GunNameText->text(), ToUpperAscii(data->AllWeapons[static_cast<size_t>(c.gunID)].Name));
            EXPECT_EQ(panel.GunImage->sprite(), data->AllWeapons[static_cast<size_t>(c.gunID)].GunIcon);
        }
        EXPECT_EQ(engine::RichText::Strip(panel.KillCamSpectatingText->text()), "SPECTATING:\n" + c.name);
        EXPECT_EQ(panel.KillerHealthText->text(), "");  // no game manager, no actor
    }
}
