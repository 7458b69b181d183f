#pragma once

namespace game {

/// What the player sync needs of the body's health manager: implemented by the health component on the player
/// root and looked up there with GetComponent<SyncedHealth>().
class SyncedHealth {
public:
    /// Whether the local player's hits on this body are sent at all (team mates without friendly fire: no).
    virtual void SetDamageEnabled(bool enabled) = 0;
    /// The body has died (its copy stops following the stream).
    virtual bool IsDead() const = 0;

protected:
    ~SyncedHealth() = default;
};

}  // namespace game
