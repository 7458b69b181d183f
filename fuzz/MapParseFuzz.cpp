// libFuzzer target: hostile map files into the map parser, the way the asset loader hands them over (text parsed
// by nlohmann::json, whose refusals are the loader's syntax errors). Whatever the parser is given it must answer
// with a map or an error: an exception, a crash or a sanitizer report here is a parser bug.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/maps/MapData.h"
#include "engine/resources/AssetParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(data, data + size);
    } catch (const nlohmann::json::exception&) {
        return 0;  // refused by the loader as malformed JSON
    }
    engine::Result<engine::MapData> map = engine::ParseMap(document, "Fuzz");
    if (map.ok() && map->geometry.empty()) std::abort();                                   // a map always has geometry
    if (!map.ok() && map.error().message.rfind("maps/Fuzz.json: ", 0) != 0) std::abort();  // errors name the file
    return 0;
}
