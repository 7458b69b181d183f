/*
 * Checks how the game's data asset is loaded, validated, cached and looked up, both as shipped and
 * in faulty forms. Three routes are covered: AssetParser on a JSON document in memory,
 * hv_GameData::Instance on a file in the world's asset folder, and AsyncLoadData run as a
 * coroutine. TempAssets supplies a throwaway folder whose path goes into the world's
 * configuration, so its file must be written before the asset is asked for. Faulty input is judged
 * by its error text, taken from ParseError or from the world's log history. Staff accounts, player
 * names and coins are tested on objects built in code.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/resources/Resources.h"
#include "game/core/GameData.h"
#include "realtime/server/StaffPassword.h"
#include "tests/support/TestWorld.h"

using namespace game;

namespace {

// An asset folder of its own for one test, removed afterwards.
class TempAssets {
public:
    explicit TempAssets(const std::string& tag)
            : m_dir(std::filesystem::temp_directory_path() /
                    ("hv-gamedata-" + tag + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()))) {
        // Clears what an interrupted run may have left under the same name, then creates the
        // folder. A test that writes nothing thus has an existing folder without the asset file.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    ~TempAssets() { std::filesystem::remove_all(m_dir); }
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // file is complete before a world reads it.
    void Write(const std::string& text) const { std::ofstream(m_dir / "GameData.json") << text; }
    engine::WorldConfig Config() const {
        engine::WorldConfig config = hvtest::TestWorldConfig();
        config.assetsDir = m_dir.string();
        return config;
    }

private:
    std::filesystem::path m_dir;
};

// Runs a routine on its own object.
class Host : public engine::Behaviour {};

// The smallest asset that passes validation, with one field replaced.
nlohmann::json MinimalAsset() {
    return nlohmann::json::parse(R"({
        "AllScenes": [{"ShowName": "Arena", "RealSceneName": "Arena"}],
        "AllWeapons": [{"Name": "Rifle", "Type": "Machinegun", "Damage": 20}]
    })");
}

// Returns the parser's message, or an empty string on success, so a test can search the text for
// the offending field or compare it with "".
std::string ParseError(const nlohmann::json& json) {
    engine::Result<hv_GameData> parsed = engine::AssetParser<hv_GameData>::Parse(json);
    return parsed ? std::string() : parsed.error().message;
}

}  // namespace

TEST(GameData, ShippedAssetHoldsTheRecordsTheGameRelies) {
    hvtest::TestWorld tw;
    hv_GameData* data = hv_GameData::Instance();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->Validate().empty());
    // Asserted because the lines below index the table up to 3, which would read past the end of a
    // shorter one.
    ASSERT_GE(data->AllWeapons.size(), 7u);
    EXPECT_EQ(data->AllWeapons[0].Type, GunType::Machinegun);  // the fallback weapon is a rifle
    EXPECT_EQ(data->AllWeapons[3].Name, "Grenade");            // bots throw weapon 3 as "Grenade"
    EXPECT_EQ(data->AllWeapons[3].Type, GunType::Grenade);
    EXPECT_GT(data->GetWeaponID("Molotov"), 0);
    EXPECT_EQ(data->GetWeaponID("molotov"), -1);
    std::set<GunType> families;
    for (const hv_GunInfo& weapon : data->AllWeapons) {
        families.insert(weapon.Type);
        EXPECT_FALSE(weapon.PickUpTemplate.empty()) << weapon.Name;
    }
    // The set drops repeats, so this demands seven different gun types across the table and not
    // merely seven weapons.
    EXPECT_EQ(families.size(), 7u);
    EXPECT_EQ(data->AllWeaponStringList().size(), data->AllWeapons.size());

    // Addresses are compared, so a lookup must return the table's own entry and not a copy. An
    // index of -1 and one equal to the table's size, the first past the end, both fall back to
    // entry 0.
    EXPECT_EQ(&data->GetWeapon(-1), &data->AllWeapons[0]);
    EXPECT_EQ(&data->GetWeapon(static_cast<int>(data->AllWeapons.size())), &data->AllWeapons[0]);
    EXPECT_EQ(&data->GetWeapon(3), &data->AllWeapons[3]);

    std::set<GameMode> modes;
    for (const GameModesEnabled& row : data->gameModes) modes.insert(row.gameMode);
    EXPECT_TRUE(modes.count(GameMode::TDM) && modes.count(GameMode::FFA) && modes.count(GameMode::CTF));
    std::vector<std::string> maps;
    for (const SceneInfo& scene : data->AllScenes) maps.push_back(scene.RealSceneName);
    EXPECT_EQ(maps, (std::vector<std::string>{"Arena", "Warehouse", "Outpost"}));
    EXPECT_EQ(data->Player1, "Player1");
    EXPECT_EQ(data->Player2, "Player2");
    EXPECT_EQ(data->BotTeam1, "BotTeam1");
    EXPECT_EQ(data->BotTeam2, "BotTeam2");
    EXPECT_NE(data->Team1Name, data->Team2Name);
    EXPECT_NE(data->Team1Color, data->Team2Color);
    EXPECT_NE(data->highLightColor, data->Team1Color);
    EXPECT_NE(data->highLightColor, data->Team2Color);
    EXPECT_EQ(data->lobbyJoinMethod, LobbyJoinMethod::WaitingRoom);
    EXPECT_EQ(hv_GameData::Instance(), data);  // cached
    EXPECT_EQ(GetGameData(), data);
}

TEST(GameData, ShippedStaffAccountsHoldHashesOnly) {
    hvtest::TestWorld tw;
    hv_GameData* data = hv_GameData::Instance();
    ASSERT_NE(data, nullptr);
    ASSERT_FALSE(data->GameTeam.empty());
    for (const GameTeamInfo& account : data->GameTeam) {
        EXPECT_TRUE(realtime::IsStaffPasswordHash(account.Password)) << account.UserName;
        // A well-formed hash could still belong to a trivial password, so the empty string and the
        // account's own name are tried against it as well.
        EXPECT_FALSE(realtime::VerifyStaffPassword(account.Password, ""));
        EXPECT_FALSE(realtime::VerifyStaffPassword(account.Password, account.UserName));
    }
}

TEST(GameData, DefaultsOfAFreshAsset) {
    hv_GameData fresh;
    EXPECT_EQ(fresh.lobbyJoinMethod, LobbyJoinMethod::WaitingRoom);
    EXPECT_EQ(fresh.AmmoType, AmmunitionType::Bullets);
    EXPECT_EQ(fresh.Team1Color, engine::Color::blue());
    EXPECT_EQ(fresh.highLightColor, engine::Color::green());
    GameModesEnabled row;
    // The argument is a position in the goal list, not a number of kills: position 0 reads "50
    // Kills" and position 3 reads "200 Kills".
    EXPECT_EQ(row.GetGoalFullName(0), "50 Kills");
    EXPECT_EQ(row.GetGoalFullName(3), "200 Kills");
}

TEST(GameData, OutOfRangeLookupsFallBackInsteadOfReadingPastTheEnd) {
    hvtest::TestWorld tw;
    GameModesEnabled row;
    // Position 3 is the last default goal, so 4 is one past the end. Both 4 and -1 give the bare
    // unit without a number.
    EXPECT_EQ(row.GetGoalFullName(4), "Kills");
    EXPECT_EQ(row.GetGoalFullName(-1), "Kills");
    hv_GameData empty;
    // With no entry 0 to fall back on, the lookup still returns a record, a nameless one, and logs
    // an error.
    EXPECT_TRUE(empty.GetWeapon(0).Name.empty());
    EXPECT_TRUE(tw->logHistory().Contains("has no weapons", engine::LogLevel::Error));
}

TEST(GameData, MissingAssetIsLoggedOnceAndRefused) {
    TempAssets assets("missing");
    hvtest::TestWorld tw(assets.Config());
    EXPECT_EQ(hv_GameData::Instance(), nullptr);
    EXPECT_TRUE(tw->logHistory().Contains("\"GameData\" could not be loaded", engine::LogLevel::Error));
    // Counted after the first failed lookup and compared after the second. An equal count shows
    // that asking again does not add another error to the log.
    const size_t errors = tw->logHistory().Count(engine::LogLevel::Error);
    EXPECT_EQ(GetGameData(), nullptr);
    EXPECT_EQ(tw->logHistory().Count(engine::LogLevel::Error), errors);

    // The asynchronous load does not report a failure as loaded.
    auto& host = engine::GameObject::Create("Lobby").AddComponent<Host>();
    host.StartCoroutine(hv_GameData::AsyncLoadData());
    // Waits for the loading flag to drop, which also happens on failure. Code that needs the asset
    // therefore has to check isDataCached and not just that loading has ended.
    EXPECT_TRUE(tw.StepUntil([] { return !hv_GameData::isCaching(); }, 1.0));
    EXPECT_FALSE(hv_GameData::isDataCached());
}

TEST(GameData, MalformedAssetNamesTheField) {
    struct Case {
        const char* field;
        nlohmann::json value;
        const char* expected;
    };
    const Case cases[] = {
            {"CountDownTime", "7", "CountDownTime: expected a whole number"},
            {"AmmoType", "Shells", "AmmoType: expected a value name"},
            {"lobbyJoinMethod", 0, "lobbyJoinMethod: expected a value name"},
            {"Team1Color", "#12", "Team1Color: expected a colour"},
            {"AllWepons", nlohmann::json::array(), "AllWepons: unknown field"},
            {"AllWeapons", nlohmann::json::array(), "AllWeapons: the weapon table is empty"},
            {"AllWeapons", nlohmann::json::parse(R"([{"Name": "A", "Type": "Rifle"}])"), "AllWeapons[0].Type"},
            {"AllWeapons", nlohmann::json::parse(R"([{"Name": "A"}, {"Name": "A"}])"), "AllWeapons[1].Name"},
            {"AllWeapons", nlohmann::json::parse(R"([{"Name": "A", "FireModes": ["Fast"]}])"),
             "AllWeapons[0].FireModes[0]"},
            {"AllWeapons", nlohmann::json::parse(R"([{"Name": "A", "FireModes": []}])"), "AllWeapons[0].FireModes"},
            {"AllWeapons", nlohmann::json::parse(R"([{"Name": "A", "BulletsPerClip": 0}])"),
             "AllWeapons[0].BulletsPerClip"},
            {"AllWeapons", nlohmann::json::parse(R"([{"Name": "A", "ReserveMagazines": -1}])"),
             "AllWeapons[0].ReserveMagazines"},
            {"AllWeapons", nlohmann::json::parse(R"([{"Name": "A", "BaseSpread": 5, "MaxSpread": 1}])"),
             "AllWeapons[0].BaseSpread"},
            {"AllScenes", nlohmann::json::array(), "AllScenes: the map list is empty"},
            {"gameModes", nlohmann::json::parse(R"([{"GameGoalsOptions": []}])"), "gameModes[0].GameGoalsOptions"},
            {"gameModes", nlohmann::json::parse(R"([{"GameGoalsOptions": [1, 2.5]}])"),
             "gameModes[0].GameGoalsOptions[1]"},
            {"ScoreReward", nlohmann::json::parse(R"({"ScorePerKil": 5})"), "ScoreReward.ScorePerKil: unknown field"},
    };
    for (const Case& c : cases) {
        // Built afresh for each case, so one case's fault cannot leak into the next.
        nlohmann::json asset = MinimalAsset();
        // Replaces the field if the minimal asset has it and adds it otherwise. The misspelt
        // "AllWepons" is thus added beside a valid "AllWeapons", and the unknown name alone has to
        // cause the error.
        asset[c.field] = c.value;
        // Searched as a part of the message, since many cases give only the path. For two rows
        // both named "A" the path is AllWeapons[1].Name: the second row is blamed, not the first.
        EXPECT_NE(ParseError(asset).find(c.expected), std::string::npos) << c.field << ": " << ParseError(asset);
    }
    // The control case: the unchanged asset parses without error, so the failures above stem from
    // the replaced field.
    EXPECT_EQ(ParseError(MinimalAsset()), "");
}

// A weapon row of an older asset, without the magazine, spread, fire-mode and projectile fields, still loads
// with the first-person weapon's defaults; a row with them keeps its values.
TEST(GameData, WeaponRowsWithoutTheFiringFieldsLoadWithDefaults) {
    auto parsed = engine::AssetParser<hv_GameData>::Parse(MinimalAsset());
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    const hv_GunInfo& old = parsed.value().AllWeapons.at(0);
    // Compared with a default-constructed record instead of fixed numbers, so this test keeps
    // holding when the defaults are changed.
    const hv_GunInfo defaults;
    EXPECT_EQ(old.BulletsPerClip, defaults.BulletsPerClip);
    EXPECT_EQ(old.ReserveMagazines, defaults.ReserveMagazines);
    EXPECT_EQ(old.MaxSpread, defaults.MaxSpread);
    EXPECT_TRUE(old.FireModes.Auto && old.FireModes.Semi && old.FireModes.Single);
    EXPECT_TRUE(old.Projectile.empty());

    nlohmann::json asset = MinimalAsset();
    // Merges the new fields into the existing row, which keeps its Name, Type and Damage.
    asset["AllWeapons"][0].update(nlohmann::json::parse(R"({"BulletsPerClip": 12, "ReserveMagazines": 3,
        "BaseSpread": 0.5, "MaxSpread": 2.5, "PelletsPerShot": 8, "FireModes": ["Semi", "Single"],
        "Projectile": "Molotov", "AimFog": 20})"));
    auto read = engine::AssetParser<hv_GameData>::Parse(asset);
    ASSERT_TRUE(read.ok()) << read.error().message;
    const hv_GunInfo& w = read.value().AllWeapons.at(0);
    EXPECT_EQ(w.BulletsPerClip, 12);
    EXPECT_EQ(w.ReserveMagazines, 3);
    EXPECT_EQ(w.BaseSpread, 0.5f);
    EXPECT_EQ(w.MaxSpread, 2.5f);
    EXPECT_EQ(w.PelletsPerShot, 8);
    // A list of fire modes replaces the default set rather than adding to it: naming Semi and
    // Single switches Auto off, although a row without the field has all three.
    EXPECT_FALSE(w.FireModes.Auto);
    EXPECT_TRUE(w.FireModes.Semi && w.FireModes.Single);
    EXPECT_EQ(w.Projectile, "Molotov");
    EXPECT_EQ(w.AimFog, 20.0f);
}

TEST(GameData, MalformedFileIsRefusedWithoutEchoingAClearPassword) {
    TempAssets assets("clear-password");
    nlohmann::json asset = MinimalAsset();
    asset["GameTeam"] = nlohmann::json::parse(R"([{"UserName": "boss", "m_Role": "Admin", "Password": "hunter2"}])");
    assets.Write(asset.dump());
    hvtest::TestWorld tw(assets.Config());
    EXPECT_EQ(hv_GameData::Instance(), nullptr);
    EXPECT_TRUE(tw->logHistory().Contains("GameTeam[0].Password: not a salted password hash", engine::LogLevel::Error));
    // The error names the account's position and field only. The log must not contain the value,
    // or a password typed into the asset by mistake would be readable there.
    EXPECT_FALSE(tw->logHistory().Contains("hunter2"));
}

TEST(GameData, BrokenJsonIsRefusedWithAClearError) {
    TempAssets assets("broken");
    // The object and the list are both left open, so this fails as JSON before any field can be
    // checked.
    assets.Write("{ \"AllWeapons\": [ ");
    hvtest::TestWorld tw(assets.Config());
    EXPECT_EQ(hv_GameData::Instance(), nullptr);
    EXPECT_TRUE(tw->logHistory().Contains("\"GameData\" could not be loaded", engine::LogLevel::Error));
}

namespace {

std::string Nested(size_t depth, const std::string& inner = "1") {
    // Puts the inner text inside that many lists: a depth of 3 gives [[[1]]].
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

// The minimal asset's text with one more field: `"name": text`.
std::string AssetWith(const std::string& field, const std::string& text) {
    std::string asset = MinimalAsset().dump();
    // Drops the closing brace of the compact dump and appends the field with a new one, so {"a":1}
    // with field b and text 2 becomes {"a":1,"b":2}. Working on text allows values such as 1e400
    // or a bare NaN, which a json object could not carry into the file.
    return asset.substr(0, asset.size() - 1) + ",\"" + field + "\":" + text + "}";
}

}  // namespace

// A file a user or a mod hands the game is refused with an error naming the file and the field, never with an
// exception, an abort or a stack overflow.
TEST(GameData, HostileFileIsRefusedWithAClearError) {
    struct Case {
        const char* what;
        std::string text;
        const char* expected;  // inside the logged error
    };
    // The numbers fail at different stages. 1e400 overflows a double while the text is parsed;
    // 1e300 fits a double but not a float, and 18446744073709551615 fits an unsigned 64-bit
    // integer but not a signed one, so those two are refused at the field. A list 3 deep stays
    // under the depth limit of 64 and gets the ordinary type error.
    const Case cases[] = {
            {"number too large for a double", AssetWith("AFKTimeLimit", "1e400"), "number overflow parsing '1e400'"},
            {"negative number too large", AssetWith("PlayerRespawnTime", "-1e400"), "number overflow"},
            {"too large inside a record", AssetWith("ScoreReward", R"({"ScorePerKill": 1e400})"), "number overflow"},
            {"too large inside a list", AssetWith("gameModes", R"([{"GameGoalsOptions": [1e400]}])"),
             "number overflow"},
            {"finite but past float", AssetWith("AFKTimeLimit", "1e300"), "AFKTimeLimit: number out of range"},
            {"unsigned past int64", AssetWith("CountDownTime", "18446744073709551615"),
             "CountDownTime: number out of range"},
            {"NaN as a text", AssetWith("AFKTimeLimit", R"("NaN")"), "AFKTimeLimit: expected a number, got \"NaN\""},
            {"NaN literal", AssetWith("AFKTimeLimit", "NaN"), "malformed JSON"},
            {"wrong type 10,000 deep", AssetWith("CountDownTime", Nested(10000)), "nested deeper than 64"},
            {"wrong type 100,000 deep", AssetWith("GameVersion", Nested(100000)), "nested deeper than 64"},
            {"record 100,000 deep",
             AssetWith("ScoreReward",
                       [] {
                           std::string text;
                           // Opens one object inside another 100,000 times; the same number of
                           // braces below closes them, so the text is valid JSON whose only fault
                           // is its depth.
                           for (int i = 0; i < 100000; ++i) text += R"({"ScorePerKill":)";
                           return text + "1" + std::string(100000, '}');
                       }()),
             "nested deeper than 64"},
            {"wrong type shallow", AssetWith("CountDownTime", Nested(3)),
             "CountDownTime: expected a whole number, got a list of 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case and declared before the world, so the world is gone before its
        // folder is deleted.
        TempAssets assets("hostile");
        assets.Write(c.text);
        hvtest::TestWorld tw(assets.Config());
        EXPECT_EQ(hv_GameData::Instance(), nullptr);
        // Two separate searches: the error must name the file as well as the cause.
        EXPECT_TRUE(tw->logHistory().Contains("GameData.json: ", engine::LogLevel::Error));
        EXPECT_TRUE(tw->logHistory().Contains(c.expected, engine::LogLevel::Error));
    }
}

// The parser itself refuses an already parsed document that nests too deep, before printing any of it.
TEST(GameData, DeeplyNestedDocumentIsRefusedBeforeItIsRead) {
    nlohmann::json asset = MinimalAsset();
    // The parsed value is a temporary and is moved into the field. Copying it would recurse once
    // for each of the 100,000 levels, and ParseError takes the document by reference for the same
    // benefit.
    asset["GameVersion"] = nlohmann::json::parse(Nested(100000));
    EXPECT_NE(ParseError(asset).find("GameVersion[0]"), std::string::npos) << ParseError(asset);
    EXPECT_NE(ParseError(asset).find("nested deeper than 64"), std::string::npos) << ParseError(asset);
}

TEST(GameData, AsyncLoadHandsOutOnlyTheCompleteAsset) {
    hvtest::TestWorld tw;
    auto& host = engine::GameObject::Create("Lobby").AddComponent<Host>();
    host.StartCoroutine(hv_GameData::AsyncLoadData());
    // No step has run since the coroutine was started, so the loading flag must already be up when
    // StartCoroutine returns, while the asset does not yet count as cached.
    EXPECT_TRUE(hv_GameData::isCaching());
    EXPECT_FALSE(hv_GameData::isDataCached());
    ASSERT_TRUE(tw.StepUntil([] { return hv_GameData::isDataCached(); }, 1.0));
    EXPECT_FALSE(hv_GameData::isCaching());
    hv_GameData* data = hv_GameData::Instance();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->AllWeapons[3].Name, "Grenade");

    // Unloading clears the cached state, so isDataCached describes the present and not whether a
    // load once succeeded.
    hv_GameData::OnAssetUnload();
    EXPECT_FALSE(hv_GameData::isDataCached());
}

TEST(GameData, ReaderDuringAnAsyncLoadGetsACompleteAssetThatIsNeverReplaced) {
    hvtest::TestWorld tw;
    auto& host = engine::GameObject::Create("Lobby").AddComponent<Host>();
    host.StartCoroutine(hv_GameData::AsyncLoadData());
    ASSERT_TRUE(hv_GameData::isCaching());
    // Asking while the coroutine is still loading must give a complete asset at once, not null or
    // a half-filled one.
    hv_GameData* early = hv_GameData::Instance();
    ASSERT_NE(early, nullptr);
    EXPECT_FALSE(early->AllWeapons.empty());
    early->isChating = true;  // run-time state a component set meanwhile
    ASSERT_TRUE(tw.StepUntil([] { return hv_GameData::isDataCached(); }, 1.0));
    // The pointer shows that the finished load did not swap in a second object, and the flag set
    // above shows that it did not refill the first one. Components may therefore keep the pointer
    // and their run-time changes across the end of the load.
    EXPECT_EQ(hv_GameData::Instance(), early);
    EXPECT_TRUE(hv_GameData::Instance()->isChating);
}

TEST(GameData, StaffAccountsOnlyNameTagsAndServeOfflineMode) {
    hvtest::TestWorld tw;
    const std::string hash = realtime::HashStaffPassword("correct horse");
    hv_GameData data;
    // Three accounts for three rules: a well-formed one, one whose password is plain text, and a
    // second entry for the first name with a different role.
    data.GameTeam.push_back({"[Mod]Ann", Role::Admin, hash, engine::Color(1, 0, 0, 1)});
    data.GameTeam.push_back({"Cleartext", Role::Moderator, "hunter2", engine::Color(0, 0, 1, 1)});
    data.GameTeam.push_back({"[Mod]Ann", Role::Moderator, hash, engine::Color(0, 0, 1, 1)});

    // The role shown is what the server stamped, coloured as the asset's first account of that role.
    EXPECT_EQ(data.RoleTag("Admin"), " <color=#FF0000FF>[Admin]</color>");
    EXPECT_EQ(data.RoleTag("Moderator"), " <color=#0000FFFF>[Moderator]</color>");
    // A role that matches no account is still shown, in white. Each "<" becomes "&lt;", so the
    // text cannot open a markup tag of its own; ">" is left as it is.
    EXPECT_EQ(data.RoleTag("<b>Owner</b>"), " <color=#FFFFFFFF>[&lt;b>Owner&lt;/b>]</color>") << "escaped, white";
    EXPECT_EQ(data.RoleTag(""), "");

    // Offline mode gets the well-formed accounts, once per name; a clear password is never handed on.
    const std::vector<realtime::StaffAccount> offline = data.OfflineStaffAccounts();
    // Of the three accounts, the plain-text one is dropped for its password and the second
    // "[Mod]Ann" as a repeated name, which leaves the first entry with its Admin role.
    ASSERT_EQ(offline.size(), 1u);
    EXPECT_EQ(offline[0], (realtime::StaffAccount{"[Mod]Ann", "Admin", hash}));

    EXPECT_FALSE(data.CurrentTeamUser.has_value());
    data.SignedInAsStaff("[Mod]Ann", "Moderator");
    ASSERT_TRUE(data.CurrentTeamUser.has_value());
    EXPECT_EQ(data.CurrentTeamUser->m_Role, Role::Moderator) << "the server's role, not the asset's";
    // The signed-in record carries name and role only; the asset's hash is not copied into it.
    EXPECT_TRUE(data.CurrentTeamUser->Password.empty());

    // The staff list is consulted before the bracket rule: a staff name gives 1, another name with
    // "[" or "{" gives 2, and an ordinary name gives 0.
    EXPECT_EQ(data.CheckPlayerName("[Mod]Ann"), 1);  // a staff name, although it holds "["
    EXPECT_EQ(data.CheckPlayerName("[Clan]Bob"), 2);
    EXPECT_EQ(data.CheckPlayerName("{Bob"), 2);
    EXPECT_TRUE(data.CurrentTeamUser.has_value());
    EXPECT_EQ(data.CheckPlayerName("Bob"), 0);
    // Only the accepted ordinary name ended the staff sign-in. The results 1 and 2 before it left
    // the signed-in user in place.
    EXPECT_FALSE(data.CurrentTeamUser.has_value());
    EXPECT_FALSE(tw->logHistory().Contains("correct horse"));
}

TEST(GameData, SetCoinsAddsToTheStoredBalance) {
    hvtest::TestWorld tw;
    engine::PlayerPrefs::SetString("qarn.game.username", "Bob");
    VirtualCoin coins;
    coins.SetCoins(50, "Bob");
    // No balance was stored beforehand, yet adding 50 gives 1050, so a new name starts from 1000.
    // The next call adds 25 to that and gives 1075.
    EXPECT_EQ(coins.UserCoins, 1050);
    // The fallback of -1 tells a missing key apart from a stored balance. The key holds the name
    // twice, and a change to its form would cut players off from the balances they have stored.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Bob.Bob.qarn.coins", -1), 1050);
    coins.SetCoins(25, "Bob");
    EXPECT_EQ(coins.UserCoins, 1075);
    // A fresh object holds none of the earlier state, so 1075 can only come from the stored
    // preferences.
    VirtualCoin other;
    other.LoadCoins("Bob");
    EXPECT_EQ(other.UserCoins, 1075);
}
