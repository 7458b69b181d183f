/*
 * Picks the display text of a game mode and fills the numbered placeholders of a text, scanning
 * the format once and appending to a new string.
 */
#include "game/core/GameTexts.h"

namespace game {

std::string_view hv_GameTexts::GameModeName(GameMode mode) {
    switch (mode) {
    case GameMode::TDM: return TDM;
    case GameMode::FFA: return FFA;
    case GameMode::CTF: return CTF;
    case GameMode::SND: return SND;
    case GameMode::CP: return CP;
    case GameMode::GR: return GR;
    case GameMode::LSM: return LSM;
    case GameMode::ELIM: return ELIM;
    case GameMode::DM: return "";
    }
    return "";
}

std::string FormatText(std::string_view format, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(format.size());
    size_t i = 0;
    while (i < format.size()) {
        if (format[i] == '{') {
            size_t j = i + 1;
            size_t index = 0;
            // Reads at most three digits, which keeps the index small. "{1000}" stops before its
            // last 0, finds no closing brace there and is copied unchanged.
            while (j < format.size() && format[j] >= '0' && format[j] <= '9' && j - i <= 3) {
                index = index * 10 + static_cast<size_t>(format[j] - '0');
                ++j;
            }
            if (j > i + 1 && j < format.size() && format[j] == '}' && index < args.size()) {
                out.append(*(args.begin() + index));
                i = j + 1;
                continue;
            }
        }
        out.push_back(format[i]);
        ++i;
    }
    return out;
}

}  // namespace game
