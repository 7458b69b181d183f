#pragma once
// Validation rules the room and chat service configs share.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace realtime {

/// Adds "field = value: must be <unit> in [low, high]" unless value is finite and within.
void CheckNumber(std::vector<std::string>& problems, const char* field, double value, double low, double high,
                 const char* unit);
/// Adds "field = value: must be in [low, high]" unless value is within.
void CheckCount(std::vector<std::string>& problems, const char* field, size_t value, size_t low, size_t high);
/// The listening address: bindHost set and "bindHost:port" readable, port not 0.
void CheckListenAddress(std::vector<std::string>& problems, const std::string& bindHost, uint16_t port);
/// logLevel names a spdlog level.
void CheckLogLevel(std::vector<std::string>& problems, const std::string& logLevel);
/// Adds each of `found` with "prefix." before it (a nested config's problems under its field name).
void AddNested(std::vector<std::string>& problems, const char* prefix, const std::vector<std::string>& found);

}  // namespace realtime
