#pragma once
#include <string>

#include "engine/core/WorldConfig.h"

namespace engine {

/// The stored settings file of a world: `config.prefsPath` when set, else
/// $XDG_CONFIG_HOME/hv-arena/prefs.json (an absolute XDG_CONFIG_HOME only), else
/// $HOME/.config/hv-arena/prefs.json; empty when none of these is known.
std::string ResolvePrefsPath(const WorldConfig& config);

}  // namespace engine
