/*
 * Picks where a world's settings file lives by trying the configured path, then the XDG folder,
 * then the home folder; the first usable one wins, and nothing is created or checked on disk.
 */
#include "engine/prefs/PrefsPath.h"

#include <cstdlib>

namespace engine {

namespace {
constexpr const char* ProductFolder = "hv-arena";
constexpr const char* FileName = "prefs.json";
}  // namespace

std::string ResolvePrefsPath(const WorldConfig& config) {
    if (!config.prefsPath.empty()) return config.prefsPath;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/" + ProductFolder + "/" + FileName;
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.config/" + ProductFolder + "/" + FileName;
    return {};
}

}  // namespace engine
