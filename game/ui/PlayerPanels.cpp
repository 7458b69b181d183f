/*
 * Creates the widgets of the player's panels under the hub's named slots and stores a reference to
 * each in the widget table. The slots must already be in that table, because they are looked up
 * there by name. Widgets that appear on an event start hidden, either as inactive objects or with
 * zero opacity.
 */
#include "game/ui/PlayerPanels.h"

#include "engine/Engine.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilder.h"
#include "game/ui/DamageIndicator.h"
#include "game/ui/LocalKillUI.h"

namespace game {

namespace {

// Searches the slots in order and returns the first live object with this name, or null when there
// is none. Empty references are passed over.
engine::Transform* SlotTransform(const hv_UIReferences::Widgets& widgets, std::string_view name) {
    for (const auto& slot : widgets.slots)
        if (engine::GameObject* object = slot.get(); object && object->name() == name) return &object->transform();
    return nullptr;
}

}  // namespace

void BuildPlayerPanels(hv_UIReferences::Widgets& w) {
    using engine::UIBuilder::CreateElement;
    engine::Transform* feed = SlotTransform(w, "KillFeed");
    w.killFeedPanel = CreateElement("KillFeedPanel", feed);
    engine::GameObject& localPanel = CreateElement("LocalKillPanel", feed);
    w.localKillPanel = localPanel;
    hv_LocalKillUI& individual = hv_LocalKillUI::Create(&localPanel.transform(), "IndividualKill");
    // Only the individual widget starts inactive; the panel around it stays active, so other lines
    // can be shown there without it.
    individual.gameObject().SetActive(false);
    w.individualKill = individual;

    engine::Transform* health = SlotTransform(w, "Health");
    w.healthText = CreateElement("HealthText", health).AddComponent<engine::Text>();
    engine::Image& bar = CreateElement("HealthBar", health).AddComponent<engine::Image>();
    bar.setType(engine::ImageType::Filled);
    w.healthBar = bar;
    engine::GameObject& overlay = CreateElement("DamageOverlay", health);
    overlay.AddComponent<engine::Image>().setColor(engine::Color::red());
    w.damageOverlay = overlay.AddComponent<engine::CanvasGroup>();
    // The overlay is hidden by opacity and its object stays active, so raising the alpha is enough
    // to show it. The group covers the red image on the same object.
    w.damageOverlay->setAlpha(0.0f);
    engine::Text& spawnCount = CreateElement("SpawnProtection", health).AddComponent<engine::Text>();
    spawnCount.gameObject().SetActive(false);
    w.spawnCount = spawnCount;

    engine::GameObject& marker = CreateElement("HitMarkerImage", SlotTransform(w, "HitMarker"));
    marker.AddComponent<engine::Image>();
    marker.SetActive(false);
    w.hitMarker = marker;

    engine::GameObject& pointer = CreateElement("DamagePointer", SlotTransform(w, "DamageIndicator"));
    pointer.AddComponent<engine::Image>();
    auto& indicator = pointer.AddComponent<hv_DamageIndicator>();
    // The indicator fades through the group on its own object, so Alpha must be set before the
    // indicator is used.
    indicator.Alpha = pointer.AddComponent<engine::CanvasGroup>();
    indicator.Alpha->setAlpha(0.0f);
    w.damageIndicator = indicator;
}

}  // namespace game
