#pragma once
// Forwards to PlayerBodyIdentity.h; base-renames.sh points the includes there and deletes this file.
#include "game/content/PlayerBodyIdentity.h"
