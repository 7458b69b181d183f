#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/navigation/NavMeshBuildSettings.h"
#include "engine/navigation/NavMeshBuildSource.h"

namespace engine {

class NavMeshData;
struct NavMeshTileSet;

/// Finished navigation meshes, keyed by the content hash of their sources and settings (see
/// NavMeshContentHash), so each map is built once however many worlds load it. An application that runs
/// several worlds creates one cache and hands it to each through WorldConfig::navMeshCache; a world given
/// none keeps a cache of its own. With a folder, builds are also stored there as files named by the hash and
/// read back by later runs; a file that is damaged or does not match is ignored, rebuilt and replaced.
class NavMeshCache {
public:
    /// Meshes kept in memory (the most recently used) besides those worlds hold.
    static constexpr size_t MemoryCapacity = 8;

    /// `folder` empty: memory only.
    explicit NavMeshCache(std::string folder = {});
    ~NavMeshCache();
    NavMeshCache(const NavMeshCache&) = delete;
    NavMeshCache& operator=(const NavMeshCache&) = delete;

    enum class Origin { Memory, Disk, Built };

    struct Lookup {
        std::shared_ptr<const NavMeshData> mesh;  // null when the build failed
        uint64_t contentHash = 0;
        Origin origin = Origin::Built;
        std::string error;  // why the build failed
    };
    /// The mesh for these sources and settings: from memory, else from the folder, else built (and stored).
    Lookup Get(const std::vector<NavMeshBuildSource>& sources, const NavMeshBuildSettings& settings);

    /// The user's cache folder for built meshes: $XDG_CACHE_HOME/hv-arena/navmesh, else ~/.cache/hv-arena/navmesh;
    /// empty when neither is known.
    static std::string DefaultFolder();

    const std::string& folder() const { return m_folder; }
    /// Where the build of a content hash is stored (empty without a folder).
    std::string FilePath(uint64_t contentHash) const;

    struct Stats {
        int memoryHits = 0;
        int diskLoads = 0;
        int diskRejected = 0;  // stored files that were damaged or did not match
        int builds = 0;
        int diskWrites = 0;
    };
    Stats stats() const;

private:
    std::shared_ptr<const NavMeshData> FromMemory(uint64_t hash);
    void Remember(const std::shared_ptr<const NavMeshData>& mesh);
    std::shared_ptr<const NavMeshData> FromDisk(uint64_t hash);
    void Store(const NavMeshTileSet& tiles, uint64_t hash);

    std::string m_folder;
    mutable std::mutex m_mutex;                                // worlds stepped on several threads may share one cache
    std::vector<std::shared_ptr<const NavMeshData>> m_recent;  // most recently used last
    Stats m_stats;
};

const char* ToString(NavMeshCache::Origin origin);

}  // namespace engine
