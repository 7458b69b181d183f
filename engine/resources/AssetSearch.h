#pragma once
#include <filesystem>
#include <string>

namespace engine {

/// The asset folder a program uses when nobody names one, the first of:
///  1. $HV_ASSETS, when set and not empty;
///  2. the kit's assets installed beside the running program (`cmake --install` puts programs in PREFIX/bin and
///     the assets in PREFIX/share/hvarena/assets), when that folder exists;
///  3. `fallback` (a world: "assets" in the working folder; a program in the build tree: the source tree's).
std::string DefaultAssetsDir(const std::string& fallback);

/// The installed kit's asset folder as seen from the program file `program`; empty when there is none there.
std::string InstalledAssetsDirBeside(const std::filesystem::path& program);

}  // namespace engine
