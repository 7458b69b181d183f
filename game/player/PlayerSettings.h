#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/core/Enums.h"
#include "game/network/NetworkHelper.h"

namespace game {

/// Appearance of the first-person arms by side.
struct HandsLocal_ {
    std::shared_ptr<engine::Material> SlevesMat;
    std::shared_ptr<engine::Material> GlovesMat;
    std::string SlevesTeam1, GlovesTeam1;  // texture names for Team1
    std::string SlevesTeam2, GlovesTeam2;  // texture names for Team2 and any other side
    bool useEffect = true;                 // flash the arms after spawning
    engine::Color HandsInitColor{1.0f, 1.0f, 1.0f, 1.0f};
    engine::Color mBettewColor{0.1f, 0.1f, 1.0f, 1.0f};
    engine::Ref<engine::GameObject> AimPositionReference;
};

/// The root of a player object: at creation it makes the object the local player (first-person parts on,
/// third-person body off, tag "Player", arms in the side's colours) or a remote copy (first-person parts off,
/// tag "Remote" on "Ignore Raycast", named after its owner and announced to the game manager's actor registry;
/// its destruction is announced too).
class hv_PlayerSettings : public hv_NetworkHelper {
public:
    static constexpr std::string_view LocalTag = "Player";
    static constexpr std::string_view RemoteTag = "Remote";
    static constexpr int FlashCount = 8;
    static constexpr float FlashHalfPeriod = 0.25f;  // s

    Team m_Team = Team::None;
    /// Switched off on the local player.
    std::vector<engine::Ref<engine::Behaviour>> RemoteOnlyScripts;
    /// Switched off on a remote copy.
    std::vector<engine::Ref<engine::Behaviour>> LocalOnlyScripts;
    /// First-person arms, weapons and cameras; deactivated on a remote copy.
    engine::Ref<engine::GameObject> LocalObjects;
    /// The third-person body shown to others; deactivated on the local player.
    engine::Ref<engine::GameObject> RemoteObjects;
    engine::Ref<engine::Camera> PlayerCamera;
    engine::Ref<engine::Transform> FlagPosition;
    engine::Ref<engine::Transform> carrierPoint;
    HandsLocal_ m_hands;

    /// The object is the local client's own (or no room: an offline player).
    bool isLocal() const { return isMine(); }
    realtime::NetworkView* View() const { return networkView(); }
    bool isRemoteCopy() const { return m_announced; }

    void LocalPlayer();
    void RemotePlayer();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::Routine FlashHands();
    void TintHands(const engine::Color& color);

    bool m_announced = false;
};

}  // namespace game
