/*
 * Loads the settings asset, keeps one mutable copy per world and answers questions about weapons,
 * goals, coins and staff accounts from it. Two paths fill the shared GameDataState: Instance()
 * loads on the spot, while AsyncLoadData() waits frame by frame. Whichever stores its copy first
 * wins, and the other then leaves that copy in place. A failed synchronous load is remembered, so
 * Instance() returns null until an asynchronous load succeeds. Validate() works apart from this
 * and only reports problems in the asset's tables.
 */
#include "game/core/GameData.h"

#include <memory>
#include <set>

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/resources/Resources.h"
#include "engine/ui/RichText.h"
#include "game/core/StoredSettings.h"
#include "realtime/server/StaffPassword.h"

namespace game {

namespace {

// The asset of one world and the state of its loading.
struct GameDataState {
    std::shared_ptr<hv_GameData> data;  // a mutable copy of the parsed asset: it has run-time fields
    // Set only by AsyncLoadData(): after a load by Instance() alone, data is filled while this is
    // still false.
    bool isDataCached = false;
    bool isCaching = false;
    bool loadFailed = false;  // a synchronous load failed (logged); not retried by Instance
};

GameDataState& State() { return engine::WorldStatic<GameDataState>(); }

void LogLoadFailure(const std::string& why) {
    engine::Debug::LogErrorFormat("The settings asset \"{}\" could not be loaded, the game cannot run without it: {}",
                                  hv_GameData::ResourceName, why);
}

}  // namespace

// ------------------------------------------------------------------------------------------- enumerations

std::string_view ToString(OnRoundStartedSpawn value) {
    switch (value) {
    case OnRoundStartedSpawn::SpawnAfterSelectTeam: return "SpawnAfterSelectTeam";
    case OnRoundStartedSpawn::WaitUntilRoundFinish: return "WaitUntilRoundFinish";
    }
    // Reached only by a value outside the enumerators, such as one cast from an unchecked integer.
    return "";
}
// Matches the exact texts ToString gives, case included: "waituntilroundfinish" yields nullopt,
// leaving the fallback to the caller.
std::optional<OnRoundStartedSpawn> ParseOnRoundStartedSpawn(std::string_view text) {
    if (text == "SpawnAfterSelectTeam") return OnRoundStartedSpawn::SpawnAfterSelectTeam;
    if (text == "WaitUntilRoundFinish") return OnRoundStartedSpawn::WaitUntilRoundFinish;
    return std::nullopt;
}

std::string_view ToString(OnPlayerDie value) {
    switch (value) {
    case OnPlayerDie::SpawnAfterDelay: return "SpawnAfterDelay";
    case OnPlayerDie::SpawnAfterRoundFinish: return "SpawnAfterRoundFinish";
    }
    return "";
}
std::optional<OnPlayerDie> ParseOnPlayerDie(std::string_view text) {
    if (text == "SpawnAfterDelay") return OnPlayerDie::SpawnAfterDelay;
    if (text == "SpawnAfterRoundFinish") return OnPlayerDie::SpawnAfterRoundFinish;
    return std::nullopt;
}

std::string_view ToString(Role value) {
    switch (value) {
    case Role::Admin: return "Admin";
    case Role::Moderator: return "Moderator";
    }
    return "";
}
std::optional<Role> ParseRole(std::string_view text) {
    if (text == "Admin") return Role::Admin;
    if (text == "Moderator") return Role::Moderator;
    return std::nullopt;
}

// ------------------------------------------------------------------------------------------- records

std::string VirtualCoin::StoredKey(std::string_view userName) {
    // The user name is part of the key, so each name has its own stored balance.
    return fmt::format("{0}.{1}", userName, UserCoinsStoredKey());
}

void VirtualCoin::LoadCoins(std::string_view userName) {
    UserCoins = engine::PlayerPrefs::GetInt(StoredKey(userName), InitialCoins);
}

void VirtualCoin::SetCoins(int coins, std::string_view userName) {
    // Reload first: UserCoins may still hold another user's balance or an old one. With nothing
    // stored and InitialCoins at 1000, adding 50 stores 1050.
    LoadCoins(userName);
    UserCoins += coins;
    engine::PlayerPrefs::SetInt(StoredKey(userName), UserCoins);
}

std::string GameModesEnabled::GetGoalFullName(int goalID) const {
    // With the options 50, 100, 150, 200, goalID 1 gives "100 Kills", while -1 or 4 ends here and
    // gives "Kills". The size is cast to int so that the comparison stays signed.
    if (goalID < 0 || goalID >= static_cast<int>(GameGoalsOptions.size())) {
        engine::Debug::LogWarningFormat("Mode \"{}\" has no goal option {} (it has {})", ModeName, goalID,
                                        GameGoalsOptions.size());
        return GoalName;
    }
    return fmt::format("{0} {1}", GameGoalsOptions[static_cast<size_t>(goalID)], GoalName);
}

// ------------------------------------------------------------------------------------------- loading

hv_GameData* hv_GameData::Instance() {
    GameDataState& state = State();
    // Checked before loadFailed, so an asset obtained by a later asynchronous load is returned
    // even after a synchronous failure.
    if (state.data) return state.data.get();
    if (state.loadFailed) return nullptr;
    // Also while an asynchronous load runs: loading now hands the reader a complete asset instead of none,
    // and the background request then finds this one in the resource cache.
    engine::Result<std::shared_ptr<const hv_GameData>> loaded = engine::Resources::Load<hv_GameData>(ResourceName);
    if (!loaded) {
        // Remembered so that callers asking again and again do not repeat the load and its error
        // message.
        state.loadFailed = true;
        LogLoadFailure(loaded.error().message);
        return nullptr;
    }
    // The first * opens the Result, the second the shared pointer. The loaded asset is const, so
    // it is copied to make the run-time fields writable.
    state.data = std::make_shared<hv_GameData>(**loaded);
    return state.data.get();
}

engine::Routine hv_GameData::AsyncLoadData() {
    // Fetched once and kept across the waits, so the routine finishes on the same state it started
    // with.
    GameDataState* state = &State();
    if (!state->data) {
        state->isCaching = true;
        // Cleared also when the routine is stopped before the request is done.
        struct CachingFlag {
            // A local struct cannot use the routine's own variables, so it carries the pointer
            // itself.
            GameDataState* state;
            // On a normal run this fires at the end of the enclosing block, just before
            // isDataCached is set. No wait lies between the two, so no other routine sees the gap.
            ~CachingFlag() { state->isCaching = false; }
        } caching{state};
        auto request = engine::Resources::LoadAsync<hv_GameData>(ResourceName);
        while (!request->isDone()) co_await engine::NextFrame();
        // A reader may have loaded it meanwhile; an asset already handed out is never replaced.
        if (!state->data) {
            if (std::shared_ptr<const hv_GameData> asset = request->asset<hv_GameData>()) {
                state->data = std::make_shared<hv_GameData>(*asset);
                state->loadFailed = false;
            } else {
                // loadFailed is not set here, so a later Instance() call may still try its own
                // load.
                LogLoadFailure(request->error());
            }
        }
    }
    // Also runs when the asset was there from the start, which is how one loaded by Instance()
    // gets its flag.
    state->isDataCached = state->data != nullptr;
}

bool hv_GameData::isDataCached() { return State().isDataCached; }
bool hv_GameData::isCaching() { return State().isCaching; }
// Since data is kept, Instance() goes on returning it, and the next AsyncLoadData() raises the
// flag again without loading.
void hv_GameData::OnAssetUnload() { State().isDataCached = false; }

hv_GameData* GetGameData() { return hv_GameData::Instance(); }

// ------------------------------------------------------------------------------------------- queries

hv_GunInfo& hv_GameData::GetWeapon(int ID) {
    // Casting const away is allowed because this overload runs on a non-const object, and the
    // result is one of that object's own members.
    return const_cast<hv_GunInfo&>(static_cast<const hv_GameData&>(*this).GetWeapon(ID));
}

const hv_GunInfo& hv_GameData::GetWeapon(int ID) const {
    if (AllWeapons.empty()) {
        engine::Debug::LogError("The settings asset has no weapons: GetWeapon has nothing to return");
        // A reference cannot be null, so callers get this default record instead.
        return m_noWeapon;
    }
    // An ID of -1, as GetWeaponID returns for an unknown name, therefore gives the first weapon.
    if (ID < 0 || ID >= static_cast<int>(AllWeapons.size())) return AllWeapons.front();
    return AllWeapons[static_cast<size_t>(ID)];
}

int hv_GameData::GetWeaponID(std::string_view gunName) const {
    for (size_t i = 0; i < AllWeapons.size(); ++i)
        if (AllWeapons[i].Name == gunName) return static_cast<int>(i);
    return -1;
}

// Position i in the result is the weapon's ID, so an index picked from this list can go straight
// to GetWeapon.
std::vector<std::string> hv_GameData::AllWeaponStringList() const {
    std::vector<std::string> names;
    names.reserve(AllWeapons.size());
    for (const hv_GunInfo& weapon : AllWeapons) names.push_back(weapon.Name);
    return names;
}

// Staff names are tested first, so a staff name holding a bracket still gives 1. Only the result 0
// signs out; 1 and 2 leave CurrentTeamUser as it was.
int hv_GameData::CheckPlayerName(std::string_view pName) {
    for (const GameTeamInfo& account : GameTeam)
        if (account.UserName == pName) return 1;
    if (pName.find('[') != std::string_view::npos || pName.find('{') != std::string_view::npos) return 2;
    CurrentTeamUser.reset();
    return 0;
}

void hv_GameData::SignedInAsStaff(std::string_view PName, std::string_view role) {
    GameTeamInfo account;
    // Set before the search so that a name missing from the asset's accounts is still recorded,
    // with the default role and colour.
    account.UserName = std::string(PName);
    for (const GameTeamInfo& known : GameTeam)
        if (known.UserName == PName) account = known;
    account.Password.clear();  // run-time state holds no check value
    // The server's role overrides the one in the asset; text that ParseRole does not know leaves
    // the role as it is.
    if (const std::optional<Role> parsed = ParseRole(role)) account.m_Role = *parsed;
    CurrentTeamUser = account;
}

std::string hv_GameData::RoleTag(std::string_view role) const {
    if (role.empty()) return {};
    engine::Color color = engine::Color::white();
    for (const GameTeamInfo& account : GameTeam) {
        if (ToString(account.m_Role) != role) continue;
        color = account.m_Color;
        break;
    }
    // The leading space lets the tag follow a name directly. "Admin" with no matching account
    // gives " <color=#FFFFFFFF>[Admin]</color>". Note that the arguments are numbered: the role is
    // {0}, the colour {1}.
    return fmt::format(" <color=#{1}>[{0}]</color>", engine::RichText::Escape(role), engine::ToHtmlStringRGBA(color));
}

std::vector<realtime::StaffAccount> hv_GameData::OfflineStaffAccounts() const {
    std::vector<realtime::StaffAccount> accounts;
    // Holds views into GameTeam's strings, which stay put during this const call. The insert comes
    // last in the condition, so an entry with a malformed hash does not use up its name, and a
    // later well-formed one is still taken.
    std::set<std::string_view> names;
    for (const GameTeamInfo& account : GameTeam)
        if (!account.UserName.empty() && realtime::IsStaffPasswordHash(account.Password) &&
            names.insert(account.UserName).second)
            accounts.push_back({account.UserName, std::string(ToString(account.m_Role)), account.Password});
    return accounts;
}

// Collects every problem instead of stopping at the first, so one pass shows all that needs
// correcting.
std::vector<std::string> hv_GameData::Validate() const {
    std::vector<std::string> problems;
    if (AllWeapons.empty()) problems.push_back("AllWeapons: the weapon table is empty");
    std::set<std::string_view> names;
    for (size_t i = 0; i < AllWeapons.size(); ++i) {
        const std::string& name = AllWeapons[i].Name;
        // Empty names never enter the set, so two unnamed weapons are both reported as unnamed,
        // not as duplicates.
        if (name.empty())
            problems.push_back(fmt::format("AllWeapons[{}].Name: a weapon needs a name", i));
        else if (!names.insert(name).second)
            problems.push_back(fmt::format("AllWeapons[{}].Name: \"{}\" names an earlier weapon too", i, name));
        const hv_GunInfo& w = AllWeapons[i];
        if (w.BulletsPerClip < 1)
            problems.push_back(fmt::format("AllWeapons[{}].BulletsPerClip: at least one round", i));
        if (w.ReserveMagazines < 0) problems.push_back(fmt::format("AllWeapons[{}].ReserveMagazines: not negative", i));
        if (w.PelletsPerShot < 1) problems.push_back(fmt::format("AllWeapons[{}].PelletsPerShot: at least one", i));
        if (w.RoundsPerBurst < 1) problems.push_back(fmt::format("AllWeapons[{}].RoundsPerBurst: at least one", i));
        // Written as a negated range so that NaN, which fails every comparison, is reported too. A
        // base of 1 with a maximum of 4 passes; 5 with 4 does not.
        if (!(w.BaseSpread >= 0.0f && w.BaseSpread <= w.MaxSpread))
            problems.push_back(fmt::format("AllWeapons[{}].BaseSpread: between 0 and MaxSpread", i));
    }
    if (AllScenes.empty()) problems.push_back("AllScenes: the map list is empty");
    for (size_t i = 0; i < AllScenes.size(); ++i)
        if (AllScenes[i].RealSceneName.empty())
            problems.push_back(fmt::format("AllScenes[{}].RealSceneName: a map needs a scene name", i));
    // Without options no goalID is valid for GetGoalFullName. An empty gameModes table itself is
    // not reported.
    for (size_t i = 0; i < gameModes.size(); ++i)
        if (gameModes[i].GameGoalsOptions.empty())
            problems.push_back(fmt::format("gameModes[{}].GameGoalsOptions: a mode needs at least one goal", i));
    for (size_t i = 0; i < GameTeam.size(); ++i) {
        if (GameTeam[i].UserName.empty())
            problems.push_back(fmt::format("GameTeam[{}].UserName: a staff account needs a name", i));
        // The value itself is never echoed: it may be a password typed in the clear.
        if (!realtime::IsStaffPasswordHash(GameTeam[i].Password))
            problems.push_back(fmt::format(
                    "GameTeam[{}].Password: not a salted password hash (store the value HashStaffPassword makes, "
                    "never the password itself)",
                    i));
    }
    return problems;
}

}  // namespace game
