#pragma once
// Internal to engine/navigation: the stored form of a navigation mesh build.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/navigation/NavMeshBuilder.h"

namespace engine {

/// A build's tiles as bytes: a header (magic, format version, the content hash it was built for, the grid),
/// the tiles in the mesh library's binary format, and a checksum over all of it.
/// Everything is in the host's byte order, as the mesh library's tiles are: a file from a host of the other
/// order fails its version check and is built anew.
struct NavMeshTileFile {
    static constexpr char Magic[8] = {'H', 'V', 'N', 'A', 'V', 'M', 'S', 'H'};
    static constexpr uint32_t FormatVersion = 1;

    static std::vector<unsigned char> Encode(const NavMeshTileSet& tiles, uint64_t contentHash);
    /// The tiles, when the bytes are a whole, undamaged file for `contentHash`; false with the reason otherwise.
    static bool Decode(const std::vector<unsigned char>& bytes, uint64_t contentHash, NavMeshTileSet& tiles,
                       std::string& error);
};

}  // namespace engine
