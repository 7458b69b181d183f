/*
 * Turns a set of navigation mesh tiles into one block of bytes and back. Encode appends the
 * header, then the tiles, then a checksum over everything before it. Decode checks size, magic,
 * checksum, version, content hash, value ranges and tile list in that order, and stops at the
 * first failure with a reason. Writer and Reader copy values as raw memory, so both functions must
 * name the same fields in the same order and widths; a change to that layout needs a new
 * FormatVersion.
 */
#include "engine/navigation/NavMeshTileFile.h"

#include <cstring>

#include <fmt/format.h>

#include "engine/navigation/Fnv1a64.h"

namespace engine {

namespace {

constexpr int MaxTilesPerSide = 1 << 12;

class Writer {
public:
    std::vector<unsigned char> bytes;
    template <class T>
    void Put(const T& value) {
        Raw(&value, sizeof(value));
    }
    void Raw(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
};

class Reader {
public:
    Reader(const unsigned char* data, size_t size) : m_data(data), m_size(size) {}
    template <class T>
    bool Get(T& value) {
        return Raw(&value, sizeof(value));
    }
    bool Raw(void* out, size_t size) {
        // m_at never passes m_size, so the subtraction cannot wrap, whereas m_at + size could.
        // With 10 bytes and m_at at 8, a request for 4 fails and leaves the position where it was.
        if (size > m_size - m_at) return false;
        std::memcpy(out, m_data + m_at, size);
        m_at += size;
        return true;
    }
    size_t left() const { return m_size - m_at; }

private:
    const unsigned char* m_data;
    size_t m_size;
    size_t m_at = 0;
};

uint64_t Checksum(const unsigned char* data, size_t size) {
    Fnv1a64 hash;
    hash.Add(data, size);
    return hash.value;
}

}  // namespace

std::vector<unsigned char> NavMeshTileFile::Encode(const NavMeshTileSet& tiles, uint64_t contentHash) {
    Writer out;
    out.Raw(Magic, sizeof(Magic));
    out.Put(FormatVersion);
    out.Put(contentHash);
    out.Put(tiles.origin.x);
    out.Put(tiles.origin.y);
    out.Put(tiles.origin.z);
    out.Put(tiles.tileWorldSize);
    out.Put(int32_t(tiles.tilesX));
    out.Put(int32_t(tiles.tilesZ));
    out.Put(int32_t(tiles.maxPolysPerTile));
    out.Put(int32_t(tiles.polygonCount));
    out.Put(uint32_t(tiles.tiles.size()));
    for (const NavMeshTileData& tile : tiles.tiles) {
        out.Put(int32_t(tile.x));
        out.Put(int32_t(tile.z));
        out.Put(uint32_t(tile.bytes.size()));
        out.Raw(tile.bytes.data(), tile.bytes.size());
    }
    // The checksum is computed before Put grows the vector, so it covers all bytes up to itself
    // and not its own 8.
    out.Put(Checksum(out.bytes.data(), out.bytes.size()));
    return std::move(out.bytes);
}

bool NavMeshTileFile::Decode(const std::vector<unsigned char>& bytes, uint64_t contentHash, NavMeshTileSet& tiles,
                             std::string& error) {
    uint64_t checksum = 0;
    // At least 16 bytes are needed here, which keeps the subtraction for the body size from
    // wrapping below zero.
    if (bytes.size() < sizeof(Magic) + sizeof(checksum)) {
        error = fmt::format("{} bytes, too short", bytes.size());
        return false;
    }
    const size_t body = bytes.size() - sizeof(checksum);
    std::memcpy(&checksum, bytes.data() + body, sizeof(checksum));
    if (std::memcmp(bytes.data(), Magic, sizeof(Magic)) != 0) {
        error = "not a navigation mesh file";
        return false;
    }
    if (Checksum(bytes.data(), body) != checksum) {
        error = "checksum mismatch (damaged or cut short)";
        return false;
    }
    // The reader spans only what lies between magic and checksum, so left() is exactly 0 after the
    // last tile of a whole file.
    Reader in(bytes.data() + sizeof(Magic), body - sizeof(Magic));
    uint32_t version = 0;
    uint64_t storedHash = 0;
    int32_t tilesX = 0, tilesZ = 0, maxPolys = 0, polygons = 0;
    uint32_t count = 0;
    NavMeshTileSet set;
    const bool header = in.Get(version) && in.Get(storedHash) && in.Get(set.origin.x) && in.Get(set.origin.y) &&
                        in.Get(set.origin.z) && in.Get(set.tileWorldSize) && in.Get(tilesX) && in.Get(tilesZ) &&
                        in.Get(maxPolys) && in.Get(polygons) && in.Get(count);
    if (!header) {
        error = "header cut short";
        return false;
    }
    if (version != FormatVersion) {
        error = fmt::format("format version {} (this build reads {})", version, FormatVersion);
        return false;
    }
    if (storedHash != contentHash) {
        error = fmt::format("built for content {:016x}, not {:016x}", storedHash, contentHash);
        return false;
    }
    // The side limits come before the product: 4096 * 4096 is 16777216, which fits 32 bits. The
    // negated comparison also refuses a NaN tile size.
    if (tilesX < 1 || tilesZ < 1 || tilesX > MaxTilesPerSide || tilesZ > MaxTilesPerSide || maxPolys < 1 ||
        polygons < 0 || count > uint32_t(tilesX) * uint32_t(tilesZ) || !set.origin.isFinite() ||
        !(set.tileWorldSize > 0.0f)) {
        error = "header values out of range";
        return false;
    }
    set.tilesX = tilesX;
    set.tilesZ = tilesZ;
    set.maxPolysPerTile = maxPolys;
    set.polygonCount = polygons;
    set.tiles.resize(count);
    for (NavMeshTileData& tile : set.tiles) {
        int32_t x = 0, z = 0;
        uint32_t size = 0;
        // The size is held against the bytes left before the resize, so a wrong size cannot ask
        // for more memory than the file has, and the Raw call below cannot fail.
        if (!in.Get(x) || !in.Get(z) || !in.Get(size) || size == 0 || size > in.left()) {
            error = "tile list cut short";
            return false;
        }
        tile.x = x;
        tile.z = z;
        tile.bytes.resize(size);
        in.Raw(tile.bytes.data(), size);
    }
    if (in.left() != 0) {
        error = fmt::format("{} bytes after the last tile", in.left());
        return false;
    }
    // The caller's set is replaced only here; a failed Decode leaves it as it was.
    tiles = std::move(set);
    return true;
}

}  // namespace engine
