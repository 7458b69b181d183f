#pragma once
// A match of N clients with the in-match menu and chat, and the reads the interface tests share.
#include <string>

#include "engine/ui/UIQuery.h"
#include "game/ui/ChatRoom.h"
#include "game/ui/MatchMenuScreens.h"
#include "game/ui/RoomMenu.h"
#include "tests/game/match/MatchFixture.h"

namespace uitest {

struct InMatch : matchtest::Match {
    using Match::Match;

    game::hv_ChatRoom* chat(size_t i) {
        return net.With(i, [] { return game::hv_ChatRoom::Instance(); });
    }
    game::hv_RoomMenu* menu(size_t i) {
        return net.With(i, [] { return game::hv_RoomMenu::Instance(); });
    }
    game::MatchMenuScreens* screens(size_t i) {
        return net.With(i, [] { return game::MatchMenuScreens::Instance(); });
    }
    bool Click(size_t i, const std::string& path) {
        return net.With(i, [&] { return engine::UIQuery().Click(path); });
    }
    bool Visible(size_t i, const std::string& path) {
        return net.With(i, [&] { return engine::UIQuery().IsVisible(path); });
    }
    void SetSide(size_t i, game::Team team) {
        net.With(i, [&] { gm(i)->SetLocalPlayerToTeam(team); });
    }
    /// The last kept chat line of client i ("" for none).
    std::string LastLine(size_t i) {
        const auto& lines = chat(i)->messages;
        return lines.empty() ? std::string() : lines.back();
    }
};

}  // namespace uitest
