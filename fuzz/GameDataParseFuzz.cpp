// libFuzzer target: hostile settings assets (GameData.json) into the asset's parser, the way Resources hands
// them over (text parsed by nlohmann::json, whose refusals are the loader's syntax errors). The parser must answer
// with an asset or an error: an exception, a crash or a sanitizer report here is a parser bug.
#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "game/core/GameData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(data, data + size);
    } catch (const nlohmann::json::exception&) {
        return 0;  // refused by the loader as malformed JSON
    }
    engine::Result<game::hv_GameData> asset = engine::AssetParser<game::hv_GameData>::Parse(document);
    (void)asset;
    return 0;
}
