// Reading the settings asset from its JSON document. Every field is optional (a missing one keeps the default
// of a fresh asset); a field of the wrong type, an unknown field or a value outside its enumeration is an
// error naming the field, as is an asset that fails hv_GameData::Validate.
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "game/core/GameData.h"

namespace game {

namespace {

using nlohmann::json;

// An empty path stands for the document root, so a top-level field is named without a leading dot:
// "" and "AllWeapons" give "AllWeapons", while "AllWeapons[2]" and "Damage" give
// "AllWeapons[2].Damage".
std::string Join(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// The first error met; once set, reading stops adding to it.
struct Errors {
    // Empty doubles as "no error". That holds because Fail puts ": " into every text it builds, so
    // a recorded error can never be empty.
    std::string first;
    bool ok() const { return first.empty(); }
    void Fail(const std::string& path, std::string_view what) {
        // Later calls are ignored, so the reported error is the one met first in reading order,
        // not a consequence of it. The empty root path is shown as "document" so that the message
        // still names a place.
        if (first.empty()) first = fmt::format("{}: {}", path.empty() ? "document" : path, what);
    }
};

// A short form of a wrong value for an error text. Arrays and objects are only named: printing them whole would
// recurse through every level and could be as long as the file.
std::string Shown(const json& value) {
    if (value.is_array()) return fmt::format("a list of {}", value.size());
    if (value.is_object()) return fmt::format("an object of {} fields", value.size());
    // The indent of -1 keeps the text on one line. The replace handler matters for strings with
    // invalid UTF-8: the default strict handler would throw here, while an error is being
    // described.
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    // The limit counts bytes: 40 are kept whole, while 41 become the first 37 plus three dots,
    // which is 40 again.
    return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

// The Read overloads form one set, chosen by the type of `out`, so the templates below can read
// any member without naming its type. This one accepts only JSON true and false; 0, 1 and "true"
// are errors, and `out` then keeps its value.
void Read(const json& j, const std::string& path, bool& out, Errors& errors) {
    if (!j.is_boolean()) return errors.Fail(path, "expected true or false, got " + Shown(j));
    out = j.get<bool>();
}

void Read(const json& j, const std::string& path, int& out, Errors& errors) {
    // The test goes by how the number is stored, not by its value: 3 passes, but 3.0 is held as
    // floating point and is refused. Non-negative integers from a parsed text are stored as
    // unsigned, which is why the range check has two branches.
    if (!j.is_number_integer()) return errors.Fail(path, "expected a whole number, got " + Shown(j));
    // Unsigned numbers above the int64 range would wrap when read as int64.
    const bool fits = j.is_number_unsigned() ? j.get<uint64_t>() <= uint64_t(std::numeric_limits<int32_t>::max())
                                             : j.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                                                       j.get<int64_t>() <= std::numeric_limits<int32_t>::max();
    // For an unsigned value above the int64 range this result is meaningless, but `fits` is false
    // then and the next line returns before it is used. An input of 2147483648 is likewise
    // refused, being one above the int32 maximum.
    const auto value = j.get<int64_t>();
    if (!fits) return errors.Fail(path, "number out of range: " + Shown(j));
    out = static_cast<int>(value);
}

// Whole numbers are accepted too, so 5 reads as 5.0.
void Read(const json& j, const std::string& path, float& out, Errors& errors) {
    if (!j.is_number()) return errors.Fail(path, "expected a number, got " + Shown(j));
    const double value = j.get<double>();
    // The check is made on the double, before narrowing, since converting a value beyond float's
    // range is undefined. 1e39, for example, is a finite double but lies above the float maximum
    // of about 3.4e38. fabs covers the negative end with the same comparison.
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
        return errors.Fail(path, "number out of range: " + Shown(j));
    out = static_cast<float>(value);
}

void Read(const json& j, const std::string& path, std::string& out, Errors& errors) {
    if (!j.is_string()) return errors.Fail(path, "expected a text, got " + Shown(j));
    out = j.get<std::string>();
}

// "#RRGGBB", "#RRGGBBAA", a colour name, or [r, g, b] / [r, g, b, a] in 0..1.
void Read(const json& j, const std::string& path, engine::Color& out, Errors& errors) {
    if (j.is_string()) {
        // Parsed into a local first, so `out` keeps its earlier colour when the text is refused.
        engine::Color parsed;
        if (!engine::TryParseHtmlString(j.get<std::string>(), parsed))
            return errors.Fail(path, "expected a colour such as \"#RRGGBBAA\", got " + Shown(j));
        out = parsed;
        return;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        return errors.Fail(path, "expected a colour: \"#RRGGBBAA\" or [r, g, b, a], got " + Shown(j));
    // Alpha starts at 1, so a list of three is opaque: [1, 0.5, 0] becomes (1, 0.5, 0, 1). A
    // fourth element overwrites it.
    float channels[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (size_t i = 0; i < j.size(); ++i) {
        // The float overload reads each channel, so a wrong one is named by its index, such as
        // "Team1Color[1]". The size check above keeps i within the four slots.
        Read(j[i], fmt::format("{}[{}]", path, i), channels[i], errors);
        // Leaves before `out` is assigned, so a list with one bad channel changes nothing.
        if (!errors.ok()) return;
    }
    out = engine::Color(channels[0], channels[1], channels[2], channels[3]);
}

// One overload per enumeration lets the Read template for enumerations pick the right Parse
// function by type. Each writes `out` only when the name is known and returns whether it was. An
// overload for a new enumeration must stand above that template: argument-dependent lookup from
// there does not search this unnamed namespace.
bool ParseName(std::string_view text, AmmunitionType& out) {
    auto v = ParseAmmunitionType(text);
    return v ? (out = *v, true) : false;
}
bool ParseName(std::string_view text, KillFeedWeaponShowMode& out) {
    auto v = ParseKillFeedWeaponShowMode(text);
    return v ? (out = *v, true) : false;
}
bool ParseName(std::string_view text, LobbyJoinMethod& out) {
    auto v = ParseLobbyJoinMethod(text);
    return v ? (out = *v, true) : false;
}
bool ParseName(std::string_view text, GameMode& out) {
    auto v = ParseGameMode(text);
    return v ? (out = *v, true) : false;
}
bool ParseName(std::string_view text, GunType& out) {
    auto v = ParseGunType(text);
    return v ? (out = *v, true) : false;
}
bool ParseName(std::string_view text, OnRoundStartedSpawn& out) {
    auto v = ParseOnRoundStartedSpawn(text);
    return v ? (out = *v, true) : false;
}
bool ParseName(std::string_view text, OnPlayerDie& out) {
    auto v = ParseOnPlayerDie(text);
    return v ? (out = *v, true) : false;
}
bool ParseName(std::string_view text, Role& out) {
    auto v = ParseRole(text);
    return v ? (out = *v, true) : false;
}

// Enumerations are written as their value names ("Sniper").
template <class E>
requires std::is_enum_v<E>
void Read(const json& j, const std::string& path, E& out, Errors& errors) {
    // The type test must come first, because get<std::string>() throws on a value that is not a
    // string. An unknown name leaves `out` as it was, since ParseName writes only on success.
    if (!j.is_string() || !ParseName(j.get<std::string>(), out))
        errors.Fail(path, "expected a value name, got " + Shown(j));
}

// ObjectFields::Field calls Read for whatever type a member has, and the object readers among
// these use ObjectFields in turn. The declarations therefore precede the class and the bodies
// follow it.
void Read(const json& j, const std::string& path, ScoreRewards& out, Errors& errors);
void Read(const json& j, const std::string& path, VirtualCoin& out, Errors& errors);
void Read(const json& j, const std::string& path, SceneInfo& out, Errors& errors);
void Read(const json& j, const std::string& path, DefaultSettingsData& out, Errors& errors);
void Read(const json& j, const std::string& path, GameModesEnabled& out, Errors& errors);
void Read(const json& j, const std::string& path, GameTeamInfo& out, Errors& errors);
void Read(const json& j, const std::string& path, hv_GunInfo& out, Errors& errors);
void Read(const json& j, const std::string& path, GunFireModes& out, Errors& errors);
template <class T>
void Read(const json& j, const std::string& path, std::vector<T>& out, Errors& errors);

// Fields of one JSON object: each read when present; keys that name no field are an error.
class ObjectFields {
public:
    // Meant to live for one chained statement: construct, call Field for each member, then Done. A
    // value that is not an object is recorded as an error here, which turns the rest of the chain
    // into no-ops.
    ObjectFields(const json& j, std::string path, Errors& errors)
            : m_json(j), m_path(std::move(path)), m_errors(errors) {
        if (!j.is_object()) m_errors.Fail(m_path, "expected an object, got " + Shown(j));
    }
    template <class T>
    ObjectFields& Field(std::string_view name, T& out) {
        // Recorded before the lookup and whether or not the key is present, because Done compares
        // the document's keys with this list. The view is kept, not copied, so the name must
        // outlive the chain; the string literals passed below do.
        m_known.push_back(name);
        // After the first error nothing more is read, whichever nested reader recorded it, as they
        // all share one Errors.
        if (!m_errors.ok() || !m_json.is_object()) return *this;
        auto it = m_json.find(name);
        // An explicit null counts as present and goes to the reader, which refuses it; only
        // leaving the key out keeps the default. Values are written straight into the target, so
        // an error further on leaves it partly filled, and Parse then drops the whole asset.
        if (it != m_json.end()) Read(*it, Join(m_path, name), out, m_errors);
        return *this;
    }
    // Has to be the last call of the chain: a key whose Field call had not yet run would be
    // reported as unknown. A misspelt "Damge" in the first weapon gives "AllWeapons[0].Damge:
    // unknown field".
    void Done() {
        if (!m_errors.ok() || !m_json.is_object()) return;
        // nlohmann::json keeps object keys sorted, so of several unknown keys the one that sorts
        // first is reported, not the one written first.
        for (auto it = m_json.begin(); it != m_json.end(); ++it) {
            bool known = false;
            for (std::string_view name : m_known) known = known || name == it.key();
            if (!known) return m_errors.Fail(Join(m_path, it.key()), "unknown field");
        }
    }

private:
    // Held by reference like m_errors, so the JSON value and the Errors must outlive this object.
    // The path is owned because nested paths are built as temporaries.
    const json& m_json;
    std::string m_path;
    Errors& m_errors;
    std::vector<std::string_view> m_known;
};

// The quoted names are the file format and must match exactly, including case. A member can be
// renamed without touching them, but changing a quoted name makes documents that use the old key
// fail as having an unknown field.
void Read(const json& j, const std::string& path, ScoreRewards& out, Errors& errors) {
    ObjectFields(j, path, errors)
            .Field("ScorePerKill", out.ScorePerKill)
            .Field("ScorePerHeadShot", out.ScorePerHeadShot)
            .Field("ScoreForWinMatch", out.ScoreForWinMatch)
            .Field("ScorePerTimePlayed", out.ScorePerTimePlayed)
            .Done();
}

// As that key is not registered, a document that sets UserCoins is refused by Done instead of
// being silently ignored.
void Read(const json& j, const std::string& path, VirtualCoin& out, Errors& errors) {
    // UserCoins is run-time state, not asset data.
    ObjectFields(j, path, errors)
            .Field("InitialCoins", out.InitialCoins)
            .Field("CoinScoreValue", out.CoinScoreValue)
            .Done();
}

void Read(const json& j, const std::string& path, SceneInfo& out, Errors& errors) {
    ObjectFields(j, path, errors)
            .Field("ShowName", out.ShowName)
            .Field("m_Scene", out.m_Scene)
            .Field("RealSceneName", out.RealSceneName)
            .Field("Preview", out.Preview)
            .Done();
}

void Read(const json& j, const std::string& path, DefaultSettingsData& out, Errors& errors) {
    ObjectFields(j, path, errors)
            .Field("DefaultSensitivity", out.DefaultSensitivity)
            .Field("DefaultSensitivityAim", out.DefaultSensitivityAim)
            .Field("DefaultQualityLevel", out.DefaultQualityLevel)
            .Field("DefaultAnisoTropic", out.DefaultAnisoTropic)
            .Field("DefaultVolume", out.DefaultVolume)
            .Field("DefaultWeaponFoV", out.DefaultWeaponFoV)
            .Field("DefaultShowFrameRate", out.DefaultShowFrameRate)
            .Field("DefaultMotionBlur", out.DefaultMotionBlur)
            .Done();
}

// Fields are read in the order of the chain, so with two wrong values the one listed earlier here
// is reported, wherever it stands in the document.
void Read(const json& j, const std::string& path, GameModesEnabled& out, Errors& errors) {
    ObjectFields(j, path, errors)
            .Field("ModeName", out.ModeName)
            .Field("gameMode", out.gameMode)
            .Field("isEnabled", out.isEnabled)
            .Field("AutoTeamSelection", out.AutoTeamSelection)
            .Field("RequiredPlayersToStart", out.RequiredPlayersToStart)
            .Field("GameGoalsOptions", out.GameGoalsOptions)
            .Field("GoalName", out.GoalName)
            .Field("onRoundStartedSpawn", out.onRoundStartedSpawn)
            .Field("onPlayerDie", out.onPlayerDie)
            .Done();
}

void Read(const json& j, const std::string& path, GameTeamInfo& out, Errors& errors) {
    ObjectFields(j, path, errors)
            .Field("UserName", out.UserName)
            .Field("m_Role", out.m_Role)
            .Field("Password", out.Password)
            .Field("m_Color", out.m_Color)
            .Done();
}

// Reading checks each value by itself, for its type and for fitting the member. Nothing here
// compares fields, such as BaseSpread with MaxSpread; Parse calls Validate once the whole asset
// has been filled.
void Read(const json& j, const std::string& path, hv_GunInfo& out, Errors& errors) {
    ObjectFields(j, path, errors)
            .Field("Name", out.Name)
            .Field("Type", out.Type)
            .Field("Damage", out.Damage)
            .Field("FireRate", out.FireRate)
            .Field("ReloadTime", out.ReloadTime)
            .Field("Range", out.Range)
            .Field("Accuracy", out.Accuracy)
            .Field("Weight", out.Weight)
            .Field("Price", out.Price)
            .Field("PickUpTemplate", out.PickUpTemplate)
            .Field("GunIcon", out.GunIcon)
            .Field("BulletsPerClip", out.BulletsPerClip)
            .Field("ReserveMagazines", out.ReserveMagazines)
            .Field("BaseSpread", out.BaseSpread)
            .Field("MaxSpread", out.MaxSpread)
            .Field("SpreadPerSecond", out.SpreadPerSecond)
            .Field("DecreaseSpreadPerSec", out.DecreaseSpreadPerSec)
            .Field("BulletSpeed", out.BulletSpeed)
            .Field("ImpactForce", out.ImpactForce)
            .Field("PelletsPerShot", out.PelletsPerShot)
            .Field("RoundsPerBurst", out.RoundsPerBurst)
            .Field("LagBetweenShots", out.LagBetweenShots)
            .Field("FireModes", out.FireModes)
            .Field("Projectile", out.Projectile)
            .Field("AimFog", out.AimFog)
            .Done();
}

// A non-empty list of "Auto", "Semi" and "Single"; the modes it leaves out are off.
void Read(const json& j, const std::string& path, GunFireModes& out, Errors& errors) {
    if (!j.is_array() || j.empty()) return errors.Fail(path, "expected a list of fire modes, got " + Shown(j));
    // Starts with every mode off instead of from `out`, so the list replaces the default modes and
    // does not add to them: ["Auto", "Single"] leaves Semi off even if the default had it on.
    // Naming a mode twice has no further effect.
    GunFireModes modes{false, false, false};
    for (size_t i = 0; i < j.size(); ++i) {
        // A non-string element becomes an empty name, which matches no mode and ends in the error
        // branch; calling get on it directly would throw. The message still shows the real
        // element.
        const std::string name = j[i].is_string() ? j[i].get<std::string>() : std::string();
        if (name == "Auto")
            modes.Auto = true;
        else if (name == "Semi")
            modes.Semi = true;
        else if (name == "Single")
            modes.Single = true;
        else
            return errors.Fail(fmt::format("{}[{}]", path, i), "expected Auto, Semi or Single, got " + Shown(j[i]));
    }
    // Reached only when every element was valid, so a bad list leaves the earlier modes in place.
    out = modes;
}

template <class T>
void Read(const json& j, const std::string& path, std::vector<T>& out, Errors& errors) {
    // A list replaces the default list as a whole; entries are not merged by position. An empty
    // list is valid and empties the member.
    if (!j.is_array()) return errors.Fail(path, "expected a list, got " + Shown(j));
    // Elements start as fresh T values, so a field missing from one takes T's own default, not
    // that of the entry at the same place in the default asset.
    std::vector<T> values(j.size());
    for (size_t i = 0; i < j.size() && errors.ok(); ++i) Read(j[i], fmt::format("{}[{}]", path, i), values[i], errors);
    // Moved over only after every element was read, so a failure at element 3 does not leave a
    // list of three good ones.
    if (errors.ok()) out = std::move(values);
}

// The empty path marks the document root, so errors in these fields start with the bare field
// name, such as "AFKTimeLimit".
void Read(const json& j, hv_GameData& out, Errors& errors) {
    ObjectFields(j, "", errors)
            .Field("UseLobbyChat", out.UseLobbyChat)
            .Field("UseVoiceChat", out.UseVoiceChat)
            .Field("BulletTracer", out.BulletTracer)
            .Field("DropGunOnDeath", out.DropGunOnDeath)
            .Field("SelfGrenadeDamage", out.SelfGrenadeDamage)
            .Field("CanFireWhileRunning", out.CanFireWhileRunning)
            .Field("HealthRegeneration", out.HealthRegeneration)
            .Field("ShowTeamMateHealthBar", out.ShowTeamMateHealthBar)
            .Field("CanChangeTeam", out.CanChangeTeam)
            .Field("KillCamFollowEnemys", out.KillCamFollowEnemys)
            .Field("ShowBlood", out.ShowBlood)
            .Field("DetectAFK", out.DetectAFK)
            .Field("MasterCanKickPlayers", out.MasterCanKickPlayers)
            .Field("ArriveKitsCauseDamage", out.ArriveKitsCauseDamage)
            .Field("CalculateNetworkFootSteps", out.CalculateNetworkFootSteps)
            .Field("Lock60FPS", out.Lock60FPS)
            .Field("ShowNetworkStats", out.ShowNetworkStats)
            .Field("RememberPlayerName", out.RememberPlayerName)
            .Field("ShowWeaponLoadout", out.ShowWeaponLoadout)
            .Field("useCountDownOnStart", out.useCountDownOnStart)
            .Field("AmmoType", out.AmmoType)
            .Field("killFeedWeaponShowMode", out.killFeedWeaponShowMode)
            .Field("lobbyJoinMethod", out.lobbyJoinMethod)
            .Field("ScoreReward", out.ScoreReward)
            .Field("VirtualCoins", out.VirtualCoins)
            .Field("GameVersion", out.GameVersion)
            .Field("AFKTimeLimit", out.AFKTimeLimit)
            .Field("CountDownTime", out.CountDownTime)
            .Field("PlayerRespawnTime", out.PlayerRespawnTime)
            .Field("MaxChangeTeamTimes", out.MaxChangeTeamTimes)
            .Field("MainMenuScene", out.MainMenuScene)
            .Field("OnDisconnectScene", out.OnDisconnectScene)
            .Field("highLightColor", out.highLightColor)
            .Field("AllScenes", out.AllScenes)
            .Field("AllWeapons", out.AllWeapons)
            .Field("DefaultSettings", out.DefaultSettings)
            .Field("gameModes", out.gameModes)
            .Field("Team1Name", out.Team1Name)
            .Field("Team1Color", out.Team1Color)
            .Field("Team2Name", out.Team2Name)
            .Field("Team2Color", out.Team2Color)
            .Field("Player1", out.Player1)
            .Field("Player2", out.Player2)
            .Field("BotTeam1", out.BotTeam1)
            .Field("BotTeam2", out.BotTeam2)
            .Field("GameTeam", out.GameTeam)
            .Done();
}

}  // namespace

}  // namespace game

// Works in three stages, each entered only if the one before succeeded: nesting depth, reading the
// fields, then the asset's own validation. The caller gets either a complete, validated asset or
// one error text, never a partly filled asset.
engine::Result<game::hv_GameData> engine::AssetParser<game::hv_GameData>::Parse(const nlohmann::json& json) {
    // Checked before any field is read, so a document nested too deeply gets its own error and not
    // one about a wrong type somewhere inside it.
    if (auto tooDeep = engine::FindTooDeepJson(json)) return engine::Failure(engine::TooDeepJsonError(*tooDeep));
    // This fresh object supplies the defaults: whatever the document leaves out stays as
    // constructed here.
    game::hv_GameData data;
    game::Errors errors;
    game::Read(json, data, errors);
    if (!errors.ok()) return engine::Failure(errors.first);
    // Runs after reading because it needs the final mix of defaults and document values. It may
    // return several problems, of which just the first is passed on.
    std::vector<std::string> problems = data.Validate();
    if (!problems.empty()) return engine::Failure(problems.front());
    return data;
}
