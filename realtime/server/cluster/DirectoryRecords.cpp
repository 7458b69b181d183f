/*
 * Turns what a server publishes into directory text and frames, and back. A server's record is
 * four lines of text; its rooms are RoomList frames, split so that one lobby may fill several hash
 * fields. The decoders report bad input through their result, so a reader can pass over one bad
 * record and keep the others.
 */
#include "realtime/server/cluster/DirectoryRecords.h"

#include <charconv>
#include <sstream>

#include "realtime/protocol/Codec.h"
#include "realtime/server/cluster/DirectoryKeys.h"

namespace realtime {
namespace {

// Directory frames are only ever written by servers of the cluster, but are still checked like any input.
CodecLimits DirectoryLimits() {
    CodecLimits limits;
    limits.maxFrameBytes = 8 * 1024 * 1024;
    return limits;
}

bool ParseCount(const std::string& text, int32_t& out) {
    // The whole text must be a number: "12x", an empty line, a value beyond int32_t and a negative
    // one all fail.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && out >= 0;
}

}  // namespace

std::string ClusterServer::Encode() const {
    return id + "\n" + ToString(role) + "\n" + std::to_string(rooms) + "\n" + std::to_string(players);
}

// The address in the record must equal the id it was looked up by, so a record stored under
// another server's key is refused.
std::optional<ClusterServer> ClusterServer::Decode(const std::string& id, const std::string& text) {
    std::istringstream in(text);
    std::string address, role, rooms, players;
    if (!std::getline(in, address) || !std::getline(in, role) || !std::getline(in, rooms) || !std::getline(in, players))
        return std::nullopt;
    ClusterServer server;
    server.id = id;
    if (address != id || !ParseClusterRole(role, server.role) || !ParseCount(rooms, server.rooms) ||
        !ParseCount(players, server.players))
        return std::nullopt;
    return server;
}

// The pointer leads into this view's vector, so keep the view alive while using it.
const ClusterServer* ClusterView::FindServer(const std::string& id) const {
    for (const ClusterServer& server : servers)
        if (server.id == id) return &server;
    return nullptr;
}

LobbyRoomFields EncodeLobbyRooms(const std::map<std::pair<std::string, std::string>, std::vector<RoomInfo>>& rooms) {
    LobbyRoomFields fields;
    const CodecLimits limits = DirectoryLimits();
    for (const auto& [lobby, infos] : rooms) {
        // One room more than MaxRoomsPerList gives part 0 full and part 1 with a single room. A
        // lobby without rooms gives no field.
        for (size_t first = 0, part = 0; first < infos.size(); first += MaxRoomsPerList, ++part) {
            RoomList list;
            const size_t last = std::min(infos.size(), first + MaxRoomsPerList);
            list.rooms.assign(infos.begin() + static_cast<std::ptrdiff_t>(first),
                              infos.begin() + static_cast<std::ptrdiff_t>(last));
            if (auto frame = EncodeMessage(AnyMessage(std::move(list)), limits))
                fields.emplace(DirectoryKeys::LobbyField(lobby.first, lobby.second, part), std::move(*frame));
        }
    }
    return fields;
}

bool DecodeLobbyRooms(const std::string& server, const std::string& field, const std::vector<uint8_t>& frame,
                      std::vector<ClusterRoom>& out) {
    std::string appVersion, lobbyName;
    if (!DirectoryKeys::ParseLobbyField(field, appVersion, lobbyName)) return false;
    auto decoded = DecodeMessage(frame, DirectoryLimits());
    if (!decoded) return false;
    auto* list = std::get_if<RoomList>(&*decoded);
    if (!list) return false;
    // Nothing reaches out before the field and the frame have both passed, which keeps the promise
    // that false adds nothing.
    for (RoomInfo& info : list->rooms) out.push_back(ClusterRoom{server, appVersion, lobbyName, std::move(info)});
    return true;
}

}  // namespace realtime
