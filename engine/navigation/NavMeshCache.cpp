/*
 * Finds a navigation mesh by content hash, trying a short in-memory list first, then a file in the
 * folder, then a full build. Get takes the mutex for the whole lookup, and the private helpers
 * change the recent list and the counters relying on that lock. A mesh that came from disk or a
 * build joins the list, and a built one is also written to the folder. Trouble reading, decoding
 * or writing a cache file is logged and does not fail the lookup.
 */
#include "engine/navigation/NavMeshCache.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <unistd.h>

#include "engine/core/Debug.h"
#include "engine/navigation/NavMeshBuilder.h"
#include "engine/navigation/NavMeshData.h"
#include "engine/navigation/NavMeshTileFile.h"

namespace engine {

namespace fs = std::filesystem;

const char* ToString(NavMeshCache::Origin origin) {
    switch (origin) {
    case NavMeshCache::Origin::Memory: return "Memory";
    case NavMeshCache::Origin::Disk: return "Disk";
    case NavMeshCache::Origin::Built: return "Built";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "?";
}

NavMeshCache::NavMeshCache(std::string folder) : m_folder(std::move(folder)) {}

NavMeshCache::~NavMeshCache() = default;

// A relative XDG_CACHE_HOME is passed over, as the XDG base directory rules ask, and HOME is tried
// next.
std::string NavMeshCache::DefaultFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "hv-arena" / "navmesh").string();
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return (fs::path(home) / ".cache" / "hv-arena" / "navmesh").string();
    return {};
}

// The hash is padded to 16 hex digits, so 0x2a gives navmesh-000000000000002a.bin.
std::string NavMeshCache::FilePath(uint64_t contentHash) const {
    if (m_folder.empty()) return {};
    return (fs::path(m_folder) / fmt::format("navmesh-{:016x}.bin", contentHash)).string();
}

NavMeshCache::Stats NavMeshCache::stats() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stats;
}

NavMeshCache::Lookup NavMeshCache::Get(const std::vector<NavMeshBuildSource>& sources,
                                       const NavMeshBuildSettings& settings) {
    // Held through the build as well: a second thread wanting the same mesh waits, then finds it
    // in memory instead of building it again.
    std::lock_guard<std::mutex> lock(m_mutex);
    Lookup lookup;
    lookup.contentHash = NavMeshContentHash(sources, settings);
    if ((lookup.mesh = FromMemory(lookup.contentHash))) {
        lookup.origin = Origin::Memory;
        ++m_stats.memoryHits;
        return lookup;
    }
    if ((lookup.mesh = FromDisk(lookup.contentHash))) {
        lookup.origin = Origin::Disk;
        ++m_stats.diskLoads;
        Remember(lookup.mesh);
        return lookup;
    }
    NavMeshBuildOutput built = BuildNavMeshTiles(sources, settings);
    ++m_stats.builds;
    // A failed build is not remembered, so asking again with the same input runs and counts
    // another build.
    if (!built.ok) {
        lookup.error = built.error;
        return lookup;
    }
    lookup.mesh = NavMeshData::Create(built.tileSet, lookup.contentHash, lookup.error);
    if (!lookup.mesh) return lookup;
    Remember(lookup.mesh);
    // Reached only after Create accepted the tiles, so a set the mesh library refuses is not
    // stored.
    Store(built.tileSet, lookup.contentHash);
    return lookup;
}

std::shared_ptr<const NavMeshData> NavMeshCache::FromMemory(uint64_t hash) {
    auto it = std::find_if(m_recent.begin(), m_recent.end(),
                           [&](const std::shared_ptr<const NavMeshData>& mesh) { return mesh->contentHash() == hash; });
    if (it == m_recent.end()) return nullptr;
    // Copied before the erase, which destroys the element the iterator points at.
    std::shared_ptr<const NavMeshData> mesh = *it;
    m_recent.erase(it);
    m_recent.push_back(mesh);
    return mesh;
}

// Drops the front entry, the least recently used, when the list is full; worlds still holding that
// mesh keep it alive. Get calls this only after FromMemory missed, so no hash is listed twice.
void NavMeshCache::Remember(const std::shared_ptr<const NavMeshData>& mesh) {
    if (m_recent.size() >= MemoryCapacity) m_recent.erase(m_recent.begin());
    m_recent.push_back(mesh);
}

std::shared_ptr<const NavMeshData> NavMeshCache::FromDisk(uint64_t hash) {
    const std::string path = FilePath(hash);
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec)) return nullptr;
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    NavMeshTileSet tiles;
    std::string error;
    std::shared_ptr<const NavMeshData> mesh;
    if (in.bad())
        error = "could not be read";
    else if (NavMeshTileFile::Decode(bytes, hash, tiles, error))
        mesh = NavMeshData::Create(tiles, hash, error);
    // An absent file returned earlier as a plain miss; this counts files that exist but fail to
    // read, decode or load. Get then builds, and Store renames the new file over the bad one.
    if (!mesh) {
        ++m_stats.diskRejected;
        Debug::LogWarningFormat("Navigation mesh cache: {} ignored ({}); building anew", path, error);
    }
    return mesh;
}

void NavMeshCache::Store(const NavMeshTileSet& tiles, uint64_t hash) {
    const std::string path = FilePath(hash);
    if (path.empty()) return;
    const std::vector<unsigned char> bytes = NavMeshTileFile::Encode(tiles, hash);
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    // Written aside and renamed into place, so a reader never sees half a file; the process id keeps two
    // processes storing the same build from writing into one temporary file.
    const std::string temporary = fmt::format("{}.{}.tmp", path, ::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so the check below also catches errors that appear only
        // then, such as a full disk.
        out.close();
        if (!out) {
            Debug::LogWarningFormat("Navigation mesh cache: could not write {}", temporary);
            fs::remove(temporary, ec);
            return;
        }
    }
    fs::rename(temporary, path, ec);
    if (ec) {
        Debug::LogWarningFormat("Navigation mesh cache: could not store {}: {}", path, ec.message());
        // Overwrites ec, so the message has to be logged first.
        fs::remove(temporary, ec);
        return;
    }
    ++m_stats.diskWrites;
}

}  // namespace engine
