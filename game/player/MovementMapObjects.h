#pragma once

namespace game {

/// Gives the map's "ladder" and "jumpPad" markers in the loaded scenes their components: an hv_Ladder with its
/// points and triggers (marker size: width, depth, height; param "height" overrides the height), and a trigger
/// volume of the marker's size with an hv_JumpPlatform (param "force", m/s). Returns how many it made.
int AddLaddersAndJumpPads();

}  // namespace game
