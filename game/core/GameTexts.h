/*
 * Keeps the display texts as compile-time views of string literals, so they need no setup and stay
 * valid for the whole run. Texts with numbered placeholders are formats: a caller passes them to
 * FormatText with the arguments in placeholder order and shows the string it returns. Texts
 * without placeholders can be shown directly. GameModeName leads from a GameMode value to one of
 * the mode texts, so callers need no switch of their own.
 */
#pragma once
// Every fixed text the game shows, exactly as it is shown. "{0}", "{1}", "{2}" are filled in by the callers
// (FormatText); bold, size and colour tags are read by the text display.
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "game/core/Enums.h"

namespace game {

/// The fixed texts of the game.
class hv_GameTexts {
public:
    static constexpr std::string_view Players = "Players";
    // GameModeName returns the eight texts from here to ELIM. A further mode needs both a constant
    // here and a case there, or its name comes out empty.
    static constexpr std::string_view TDM = "Team Death Match";
    static constexpr std::string_view FFA = "Free For All";
    static constexpr std::string_view CTF = "Capture The Flag";
    static constexpr std::string_view SND = "Search And Destroy";
    static constexpr std::string_view CP = "Cover Point";
    static constexpr std::string_view GR = "Gun Race";
    static constexpr std::string_view LSM = "Last Man Standing";
    static constexpr std::string_view ELIM = "Elimination";
    static constexpr std::string_view PickUpMedicalKit = "Pick up medical kit";
    static constexpr std::string_view PickUpAmmoKit = "Pick up Ammo";
    // Only the braces are special to FormatText; the square brackets and the tags pass through
    // untouched. With "Sniper" as the argument the result ends in "<color=#70ABFF>Sniper</color>",
    // so the name alone is coloured.
    static constexpr std::string_view PickUpWeapon = "Press [E] for pick up <color=#70ABFF>{0}</color>";
    static constexpr std::string_view PickUpWeaponEquipped = "<color=#70ABFF>{0}</color> is already equipped.";
    static constexpr std::string_view PlayerStart = "PLAYER STAR:\n<size=14><color=black>{0}</color></size>";
    static constexpr std::string_view Killed = "Killed";
    static constexpr std::string_view HeadShot = "HeadShot!";
    static constexpr std::string_view JoinedInMatch = "Joined in the match";
    static constexpr std::string_view LeftOfMatch = "Left of match";
    static constexpr std::string_view CommittedSuicide = "Has committed suicide";
    static constexpr std::string_view DeathByFall = "Death by Fall";
    static constexpr std::string_view KilledEnemy = "Killed Enemy";
    static constexpr std::string_view HeatShotBonus = "HeadShot Bonus";
    // The trailing space belongs to the text: it keeps apart whatever is appended directly after
    // it.
    static constexpr std::string_view JoinIn = "Join in ";
    static constexpr std::string_view NoLimit = "No Limit";
    static constexpr std::string_view Spectating = "Spectating";
    static constexpr std::string_view KillingInAction = "KILLED IN ACTION";
    // OpenChatStart repeats this tag inside its own literal, so a change of the tag has to be made
    // in both.
    static constexpr std::string_view ServerMesagge = "[Server]";
    static constexpr std::string_view OpenChatStart = "[Server]: Press 'T' or 'Y' for open chat box";
    static constexpr std::string_view NoOneWonName = "No One";
    // FormatText takes string views, so a number such as the seconds left must first be turned
    // into text, and that text must live until the call returns.
    static constexpr std::string_view AFKWarning = "You are AFK, you will be kicked in: {0}";
    // Neither this text nor FinalRounds has a placeholder, so an argument given to FormatText with
    // them would not appear; a countdown has to be joined on or shown separately.
    static constexpr std::string_view FinalOneMatch = "Return to Lobby in";
    static constexpr std::string_view FinalRounds = "Next Round in";
    static constexpr std::string_view FinalWinner = "Won this round!";
    static constexpr std::string_view NoRoomsCreated = "THERE ARE NO ROOMS CREATED YET, CREATE ONE TO PLAY.";
    static constexpr std::string_view Spectators = "<b>{0}</b> SPECTATORS";
    // The order of the arguments matters: "1" and "4" give "<b>1 OF 4</b>". With a single argument
    // the "{1}" would stay visible in the result.
    static constexpr std::string_view WaitingPlayers = "WAITING FOR PLAYERS <b>{0} OF {1}</b>";
    static constexpr std::string_view RespawnIn = "RESPAWN IN: {0}";
    static constexpr std::string_view LoadingLocalContent = "LOADING...";
    static constexpr std::string_view ConnectingToGameServer = "CONNECTING...";
    static constexpr std::string_view DisconnectCause =
            "<size=25><b>OPPS!</b></size>\nCOULD NOT CONNECT TO THE SERVER.\nCAUSE: {0}";
    static constexpr std::string_view CaptureTheFlag = "Has capture Flag";
    static constexpr std::string_view ObtainedFlag = "Obtained at the {0} flag";
    static constexpr std::string_view CoverPointTime = "TAKING POINT IN: <b>{0}</b>";
    // These three are labels for display. The settings asset spells the modes "Auto", "Semi" and
    // "Single" and its reader compares case exactly, so these texts cannot serve as names there.
    static constexpr std::string_view FireTypeAuto = "AUTO";
    static constexpr std::string_view FireTypeSemi = "SEMI";
    static constexpr std::string_view FireTypeSingle = "SINGLE";
    // In this and the next three texts the bold tag closes before the placeholder, so the label is
    // bold and the count is not; Spectators does the reverse.
    static constexpr std::string_view RoomsCreated = "<b>ROOMS CREATED:</b> {0}";
    static constexpr std::string_view PlayersOnline = "<b>PLAYERS ONLINE:</b> {0}";
    static constexpr std::string_view PlayersPlaying = "<b>PLAYERS PLAYING:</b> {0}";
    static constexpr std::string_view PlayersInLobby = "<b>PLAYERS IN LOBBY:</b> {0}";
    static constexpr std::string_view KickConfirmation = "{0} HAS BEEN KICKED!";
    static constexpr std::string_view KickFailed = "{0} HAS NOT BEEN KICKED!";
    static constexpr std::string_view VoteBy = "VOTE BY: {0}";
    static constexpr std::string_view KickQuestion = "KICK '{0}'?";
    static constexpr std::string_view YouVote = "YOU VOTE {0}";
    static constexpr std::string_view Kills = "Kills";
    static constexpr std::string_view Deaths = "Deaths";
    static constexpr std::string_view Score = "Score";
    static constexpr std::string_view TimePlayed = "Time Played";
    // The plus sign is part of the text, so the argument is passed without one: "100" gives "Win
    // Match: +100".
    static constexpr std::string_view WinMatch = "Win Match: +{0}";
    static constexpr std::string_view TotalScore = "Total Score";
    // Takes three arguments, of which the last two are joined by a slash: "BOT Max", "3" and "10"
    // show as "BOT Max | 3/10" on the second line.
    static constexpr std::string_view GRPlayerWinning =
            "PLAYER WINNING:\n<size=10><color=black>{0} | {1}/{2}</color></size>";
    /// Anisotropic filtering choices, in the order of the stored index.
    static constexpr std::array<std::string_view, 3> AntiStropicOptions = {"Disable", "Enable", "Force Enable"};
    /// First names bots take their display names from ("BOT " + name).
    static constexpr std::array<std::string_view, 87> RandomNames = {
            "Alex", "Ben",   "Cole", "Dan",  "Eli",   "Finn", "Gus",  "Hank", "Ian",  "Jack", "Kai",  "Leo",  "Max",
            "Ned",  "Owen",  "Paul", "Quin", "Ray",   "Sam",  "Tom",  "Uri",  "Vic",  "Walt", "Xan",  "Yuri", "Zack",
            "Abby", "Bea",   "Cara", "Dana", "Eva",   "Faye", "Gina", "Hope", "Iris", "Jade", "Kate", "Lena", "Mia",
            "Nora", "Opal",  "Pia",  "Rosa", "Sara",  "Tess", "Uma",  "Vera", "Wren", "Yara", "Zoe",  "Ada",  "Bob",
            "Carl", "Dave",  "Ed",   "Fred", "Greg",  "Hugo", "Ivan", "Joel", "Karl", "Luke", "Mark", "Nick", "Otto",
            "Pete", "Rex",   "Seth", "Ty",   "Vince", "Wade", "Zane", "Amy",  "Beth", "Cleo", "Dora", "Ella", "Fern",
            "Gwen", "Holly", "Ivy",  "Joy",  "June",  "Kim",  "Lily", "Maya", "Nina"};

    /// The display text of a game mode ("Team Death Match"); "" for a mode without one (DM).
    static std::string_view GameModeName(GameMode mode);
};

/// `format` with every "{N}" replaced by args[N], in one pass: a substituted value is never read as a format.
/// A placeholder without an argument, and any other brace, stays as it is.
std::string FormatText(std::string_view format, std::initializer_list<std::string_view> args);

}  // namespace game
