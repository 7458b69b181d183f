// The person's keys onto the keys the game reads, and their stored form.
#include <gtest/gtest.h>

#include "client/KeyBindings.h"
#include "engine/prefs/PlayerPrefs.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::KeyCode;

// Turns a list of pressed keys into a table with one flag per key code, runs it through
// KeyBindings::Map and looks up single flags in the table the game would see. The last test takes
// bindings through the stored preferences, where Store writes them and Load reads them into a
// fresh default set.
client::KeyBindings::Keys Held(std::initializer_list<KeyCode> keys) {
    client::KeyBindings::Keys held;
    for (KeyCode k : keys) held[static_cast<size_t>(k)] = true;
    return held;
}

bool Has(const client::KeyBindings::Keys& keys, KeyCode k) { return keys[static_cast<size_t>(k)]; }

TEST(KeyBindings, TheLeftMouseButtonFiresAndARebindingMovesTheActionOffItsOldKey) {
    client::KeyBindings b = client::KeyBindings::Default();
    EXPECT_TRUE(Has(b.Map(Held({KeyCode::Mouse0})), KeyCode::K));
    EXPECT_FALSE(Has(b.Map(Held({KeyCode::K})), KeyCode::K)) << "the game's fire key is not the person's";
    ASSERT_TRUE(b.Rebind("Forward", KeyCode::UpArrow));
    EXPECT_TRUE(Has(b.Map(Held({KeyCode::UpArrow})), KeyCode::W));
    EXPECT_FALSE(Has(b.Map(Held({KeyCode::W})), KeyCode::W)) << "the old key still walks";
    EXPECT_TRUE(Has(b.Map(Held({KeyCode::F1})), KeyCode::F1)) << "keys of no action pass through";
    EXPECT_FALSE(b.Rebind("Fly", KeyCode::F));
    EXPECT_FALSE(b.Rebind("Jump", KeyCode::None));
}

TEST(KeyBindings, TwoActionsCanSwapKeys) {
    client::KeyBindings b = client::KeyBindings::Default();
    // Crouch starts on C, so this asks for a key still in use; if Rebind refused that, the swap
    // could not be made one call at a time.
    b.Rebind("Jump", KeyCode::C);
    b.Rebind("Crouch", KeyCode::Space);
    // Holding C must give Space alone. A table rewritten in place could turn C into Space and then
    // Space back into C.
    const auto pressedC = b.Map(Held({KeyCode::C}));
    EXPECT_TRUE(Has(pressedC, KeyCode::Space));
    EXPECT_FALSE(Has(pressedC, KeyCode::C));
    const auto pressedSpace = b.Map(Held({KeyCode::Space}));
    EXPECT_TRUE(Has(pressedSpace, KeyCode::C));
    EXPECT_FALSE(Has(pressedSpace, KeyCode::Space));
}

TEST(KeyBindings, StoredKeysLoadBackAndDamagedOnesKeepTheDefault) {
    hvtest::TestWorld tw;
    client::KeyBindings b = client::KeyBindings::Default();
    b.Rebind("Reload", KeyCode::F);
    b.Store();
    // Written after Store, so these bad values are the ones Load finds.
    engine::PlayerPrefs::SetInt(client::KeyBindings::StoredKey("Jump"), 99999);     // no such key
    engine::PlayerPrefs::SetString(client::KeyBindings::StoredKey("Crouch"), "C");  // not a number
    client::KeyBindings loaded = client::KeyBindings::Default();
    loaded.Load();
    EXPECT_EQ(loaded.Find("Reload")->pressed, KeyCode::F);
    EXPECT_EQ(loaded.Find("Jump")->pressed, KeyCode::Space);
    EXPECT_EQ(loaded.Find("Crouch")->pressed, KeyCode::C);
}

}  // namespace
