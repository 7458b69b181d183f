#pragma once
#include <memory>

namespace engine {
class World;
}
namespace spdlog {
class logger;
}

namespace realtime {

/// A logger whose lines go to the world's log (history and sink), so the room client's warnings appear with
/// the world's tag and tests can read them. The world must outlive the logger's users.
std::shared_ptr<spdlog::logger> MakeWorldLogger(engine::World& world);

}  // namespace realtime
