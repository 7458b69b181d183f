#pragma once
// The bot score table: one line per bot, and the text the master sends a joining player.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/Enums.h"

namespace game {

/// One bot's line of the score table.
struct BotsStats {
    std::string Name;  // display name ("BOT " + first name), the key of the record
    int Kills = 0;
    int Deaths = 0;
    int Score = 0;
    game::Team Team = game::Team::None;
    int ViewID = 0;  // networked view id of the bot's current object

    friend bool operator==(const BotsStats&, const BotsStats&) = default;
};

/// One seat of a team: the human holding it, or the bot holding it (empty text for none).
struct PlayersSlots {
    std::string Player;
    std::string Bot;
};

/// The full-table text: "Name,Kills,Deaths,Score,Team,ViewID|" per record, in table order; "" for none.
std::string FormatBotsTable(const std::vector<BotsStats>& table);
/// Parses a full-table text. Pieces that are not six fields, whose numbers are not decimal 32-bit integers,
/// whose team is not 0..3 or whose name is empty are skipped with a warning; the rest are returned in order.
std::vector<BotsStats> ParseBotsTable(std::string_view text);
/// A name a record can carry in the table: not empty and free of the separators "," and "|".
bool IsTableSafeName(std::string_view name);

}  // namespace game
