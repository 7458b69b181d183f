#pragma once
#include <map>
#include <string>
#include <string_view>

#include "realtime/protocol/Result.h"

namespace realtime {

/// Region code -> "host:port" of the server answering it.
using RegionTable = std::map<std::string, std::string>;

/// Reads a JSON object mapping region codes to addresses, e.g. {"eu": "127.0.0.1:7350"}. InvalidConfig naming
/// the entry when the text is not such an object, a code is empty or too long, or an address does not parse.
Result<RegionTable> ParseRegionTable(std::string_view json);
/// ParseRegionTable on a file's contents; InvalidConfig when it cannot be read.
Result<RegionTable> LoadRegionTable(const std::string& path);

/// True when a server with this table answers the code: every code when the table is empty, else the
/// listed ones.
bool AnswersRegion(const RegionTable& table, std::string_view code);

}  // namespace realtime
