/*
 * Finds the asset folder by trying the environment, then a folder relative to the running
 * executable, then the caller's fallback. An empty result from InstalledAssetsDirBeside moves the
 * search on.
 */
#include "engine/resources/AssetSearch.h"

#include <cstdlib>
#include <system_error>

// HV_ASSETS_FROM_PROGRAM_DIR: the installed asset folder relative to the installed programs' folder, from the
// install layout (cmake/HvInstall.cmake).

namespace engine {

std::string InstalledAssetsDirBeside(const std::filesystem::path& program) {
    std::error_code error;
    const std::filesystem::path folder = program.parent_path() / HV_ASSETS_FROM_PROGRAM_DIR;
    // The error_code overload returns false on failure instead of throwing.
    if (!std::filesystem::is_directory(folder, error)) return {};
    // Resolves symlinks and ".." parts; if that fails, the unresolved path is returned.
    const std::filesystem::path tidy = std::filesystem::weakly_canonical(folder, error);
    return (error ? folder : tidy).string();
}

std::string DefaultAssetsDir(const std::string& fallback) {
    if (const char* env = std::getenv("HV_ASSETS"); env && env[0] != '\0') return env;
    std::error_code error;
    // Linux's link to the running executable; where it cannot be read, the fallback is used.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        if (std::string installed = InstalledAssetsDirBeside(program); !installed.empty()) return installed;
    }
    return fallback;
}

}  // namespace engine
