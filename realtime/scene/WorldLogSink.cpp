/*
 * Builds a spdlog logger whose sink passes each line on to a world, first to its log history and
 * then to its own logger. The sink holds only a reference to the world and takes no lock of its
 * own, so its logger must be used from one thread at a time.
 */
#include "realtime/scene/WorldLogSink.h"

#include <algorithm>
#include <string>

#include <spdlog/details/null_mutex.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

#include "engine/core/Debug.h"
#include "engine/core/LogHistory.h"
#include "engine/core/World.h"

namespace realtime {
namespace {

engine::LogLevel LevelOf(spdlog::level::level_enum level) {
    switch (level) {
    case spdlog::level::trace: return engine::LogLevel::Trace;
    case spdlog::level::debug: return engine::LogLevel::Debug;
    case spdlog::level::info: return engine::LogLevel::Info;
    case spdlog::level::warn: return engine::LogLevel::Warning;
    case spdlog::level::err:
    case spdlog::level::critical: return engine::LogLevel::Error;
    default: return engine::LogLevel::Off;
    }
}

class WorldSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
public:
    explicit WorldSink(engine::World& world) : m_world(world) {}

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        const engine::LogLevel level = LevelOf(msg.level);
        if (level == engine::LogLevel::Off) return;
        // The payload is a view without a guaranteed terminator, so it is copied by length.
        std::string text(msg.payload.data(), msg.payload.size());
        m_world.logHistory().Add(level, text);
        // Passing the text as an argument keeps braces in it from being read as format fields.
        m_world.logger().log(msg.level, "{}", text);
    }
    void flush_() override {}

private:
    engine::World& m_world;
};

}  // namespace

std::shared_ptr<spdlog::logger> MakeWorldLogger(engine::World& world) {
    // The level is taken once, here: a world at debug gives info, one at warn gives warn.
    auto logger = std::make_shared<spdlog::logger>(world.name() + "-net", std::make_shared<WorldSink>(world));
    // The client logs at the world's level, never finer than information (its debug lines would crowd the history).
    logger->set_level(std::max(spdlog::level::info, world.logger().level()));
    return logger;
}

}  // namespace realtime
