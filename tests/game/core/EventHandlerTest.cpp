/*
 * Exercises the hub of game events: which subscribers a raise reaches, in what order, and what
 * happens when subscriptions change while a raise is running. Callbacks are registered with Add,
 * with or without an owning behaviour, and write to a log or a counter that the test compares
 * after raising events through the hub's static functions. The two listener classes differ in
 * cleanup: one removes its subscription when disabled, the other leaves that to the hub.
 * Subscriptions belong to the current world, so a TestWorld must exist before the hub is used.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "game/core/EventHandler.h"
#include "tests/support/TestWorld.h"

using namespace game;
using engine::GameObject;

namespace {

using Log = std::vector<std::string>;

// Hears OnRoundEnd while enabled, as every listener of the hub does.
class RoundListener : public engine::Behaviour {
public:
    RoundListener(Log& log, std::string name) : m_log(&log), m_name(std::move(name)) {}
    // Runs after the name is logged, which lets a test change other listeners from inside a
    // running raise.
    std::function<void()> onHeard;

protected:
    void OnEnable() override {
        // Each enabling makes a new subscription, and its id is kept because OnDisable needs it
        // for Remove. Passing the listener as owner ties the subscription to its lifetime.
        m_subscription = hv_EventHandler::OnRoundEnd().Add(*this, [this] {
            m_log->push_back(m_name);
            if (onHeard) onHeard();
        });
    }
    void OnDisable() override { hv_EventHandler::OnRoundEnd().Remove(m_subscription); }

private:
    Log* m_log;
    std::string m_name;
    SubscriptionId m_subscription = 0;
};

// Subscribes once and never unsubscribes.
class CarelessListener : public engine::Behaviour {
public:
    explicit CarelessListener(Log& log) : m_log(&log) {}

protected:
    void Awake() override {
        // The returned id is dropped, so the owner argument is the only thing by which the hub can
        // tell that this subscription has died.
        hv_EventHandler::OnRoundEnd().Add(*this, [this] { m_log->push_back("careless"); });
    }

private:
    Log* m_log;
};

}  // namespace

TEST(EventHandler, EachRaiseReachesItsOwnEventWithItsArguments) {
    hvtest::TestWorld tw;
    // With no subscriber every raise does nothing.
    hv_EventHandler::EventFall(1.0f);
    hv_EventHandler::OnRoundEndEvent();
    hv_EventHandler::PlayerLocalSpawnEvent();
    hv_EventHandler::FireLocalKillEvent({});
    hv_EventHandler::DoPlayerCameraShake(nullptr, "damage", 1.0f);

    Log log;
    // Each event gets one subscriber that writes its own word and its arguments. A raise wired to
    // the wrong event, or one that swaps arguments, therefore changes the log; the ammo entry, for
    // example, reads 123 only if 1, 2 and 3 arrive in that order.
    hv_EventHandler::OnFall().Add([&](float a) { log.push_back("fall " + std::to_string(int(a))); });
    hv_EventHandler::onPickUpItem().Add([&](int a) { log.push_back("item " + std::to_string(a)); });
    hv_EventHandler::onAirKit().Add([&](const engine::Vector3& p, int t) {
        log.push_back("air " + std::to_string(int(p.x)) + " " + std::to_string(t));
    });
    hv_EventHandler::OnKitAmmo().Add([&](int b, int c, int p) {
        log.push_back("ammo " + std::to_string(b) + std::to_string(c) + std::to_string(p));
    });
    hv_EventHandler::onLocalKill().Add([&](const KillInfo& k) { log.push_back("kill " + k.Killed); });
    hv_EventHandler::OnDamage().Add([&](const DamageData& d) { log.push_back("damage " + d.From); });
    hv_EventHandler::onLocalPlayerSpawn().Add([&] { log.push_back("spawn"); });
    hv_EventHandler::OnEffectChange().Add([&](bool ca, bool aa, bool bl, bool ao, bool mb) {
        log.push_back(std::string("effects ") + char('0' + ca) + char('0' + aa) + char('0' + bl) + char('0' + ao) +
                      char('0' + mb));
    });
    hv_EventHandler::OnChangeWeapon().Add([&](int id) { log.push_back("weapon " + std::to_string(id)); });
    hv_EventHandler::onLocalPlayerShake().Add([&](const std::shared_ptr<ShakerPresent>&, const std::string& key,
                                                  float) { log.push_back("shake " + key); });
    hv_EventHandler::RemoteActorsChange().Add([&](engine::Transform& t, bool spawning, bool real) {
        log.push_back("actor " + t.gameObject().name() + (spawning ? " in" : " out") + (real ? " real" : " bot"));
    });

    hv_EventHandler::EventFall(3.0f);
    hv_EventHandler::PickUpEvent(25);
    hv_EventHandler::KitAirEvent(engine::Vector3(7, 0, 0), 2);
    hv_EventHandler::OnAmmo(1, 2, 3);
    hv_EventHandler::FireLocalKillEvent(KillInfo{"me", "BOT Ana", "Sniper", true});
    DamageData hit;
    hit.From = "BOT Leo";
    hv_EventHandler::LocalGetDamageEvent(hit);
    hv_EventHandler::PlayerLocalSpawnEvent(true, false, true, false, true);  // the effect-change overload
    hv_EventHandler::SetEffectChange(false, true, false, true, false);
    hv_EventHandler::PlayerLocalSpawnEvent();
    hv_EventHandler::ChangeWeaponEvent(4);
    hv_EventHandler::DoPlayerCameraShake(nullptr, "damage", 1.0f);
    GameObject& bot = GameObject::Create("BOT Ana");
    hv_EventHandler::OnRemoteActorChange(bot.transform(), true, false);

    // The whole log is compared, so a missing, extra or misplaced call fails too. Flags print as
    // digits: true, false, true, false, true gives "effects 10101" and no spawn entry, while the
    // call without arguments gives "spawn".
    EXPECT_EQ(log, (Log{"fall 3", "item 25", "air 7 2", "ammo 123", "kill BOT Ana", "damage BOT Leo", "effects 10101",
                        "effects 01010", "spawn", "weapon 4", "shake damage", "actor BOT Ana in bot"}));
}

TEST(EventHandler, DisabledListenerHearsNothingAndReenablingSubscribesOnce) {
    // Declared before the world and so destroyed after it, because the listeners in the world hold
    // a raw pointer to this log.
    Log log;
    hvtest::TestWorld tw;
    auto& listener = GameObject::Create("L").AddComponent<RoundListener>(log, "l");
    listener.setEnabled(false);
    hv_EventHandler::OnRoundEndEvent();
    EXPECT_TRUE(log.empty());
    listener.setEnabled(true);
    // Enabling an enabled listener must change nothing, while switching its object off and on
    // passes through OnDisable and OnEnable. One log entry and a count of 1 show that neither path
    // left a second subscription behind.
    listener.setEnabled(true);
    listener.gameObject().SetActive(false);
    listener.gameObject().SetActive(true);
    hv_EventHandler::OnRoundEndEvent();
    EXPECT_EQ(log, (Log{"l"}));
    EXPECT_EQ(hv_EventHandler::OnRoundEnd().count(), 1u);
}

TEST(EventHandler, ListenerDisabledOrDestroyedDuringARaiseIsNotCalledAfterwards) {
    Log log;
    hvtest::TestWorld tw;
    auto& first = GameObject::Create("First").AddComponent<RoundListener>(log, "first");
    auto& disabled = GameObject::Create("Disabled").AddComponent<RoundListener>(log, "disabled");
    auto& destroyed = GameObject::Create("Destroyed").AddComponent<RoundListener>(log, "destroyed");
    auto& last = GameObject::Create("Last").AddComponent<RoundListener>(log, "last");
    (void)last;
    // The first listener disables the second and destroys the third while the raise is still on
    // its way to them. Neither may be called any more, yet the last one, behind both, must still
    // be reached.
    first.onHeard = [&] {
        disabled.setEnabled(false);
        engine::Destroy(destroyed.gameObject());
        first.onHeard = nullptr;
    };
    hv_EventHandler::OnRoundEndEvent();
    EXPECT_EQ(log, (Log{"first", "last"}));

    tw.Step(1);  // the destroyed listener is gone now
    log.clear();
    hv_EventHandler::OnRoundEndEvent();
    EXPECT_EQ(log, (Log{"first", "last"}));
}

TEST(EventHandler, SubscriptionMadeDuringARaiseIsFirstCalledByTheNext) {
    Log log;
    hvtest::TestWorld tw;
    auto& first = GameObject::Create("First").AddComponent<RoundListener>(log, "first");
    auto& late = GameObject::Create("Late").AddComponent<RoundListener>(log, "late");
    late.setEnabled(false);
    // Enabling the late listener adds a subscription in the middle of the raise. That raise leaves
    // it out, so the log holds one entry after the first raise and three after the second.
    first.onHeard = [&] { late.setEnabled(true); };
    hv_EventHandler::OnRoundEndEvent();
    EXPECT_EQ(log, (Log{"first"}));
    first.onHeard = nullptr;
    hv_EventHandler::OnRoundEndEvent();
    EXPECT_EQ(log, (Log{"first", "first", "late"}));
}

TEST(EventHandler, OneShotListenerRemovesItselfFromInsideItsCallback) {
    hvtest::TestWorld tw;
    int heard = 0;
    // The callback captures this by reference, because Add returns the id only after the lambda
    // has been built. By the time a raise runs the callback, the variable holds the real id.
    SubscriptionId id = 0;
    id = hv_EventHandler::onLocalPlayerSpawn().Add([&] {
        ++heard;
        hv_EventHandler::onLocalPlayerSpawn().Remove(id);
    });
    hv_EventHandler::PlayerLocalSpawnEvent();
    hv_EventHandler::PlayerLocalSpawnEvent();
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(hv_EventHandler::onLocalPlayerSpawn().empty());
}

TEST(EventHandler, ListenerDestroyedWithoutUnsubscribingIsNeverReached) {
    Log log;
    hvtest::TestWorld tw;
    GameObject& object = GameObject::Create("Careless");
    object.AddComponent<CarelessListener>(log);
    hv_EventHandler::OnRoundEndEvent();
    // Destruction is completed by the next step, hence the step before the second raise.
    engine::Destroy(object);
    tw.Step(1);
    hv_EventHandler::OnRoundEndEvent();
    EXPECT_EQ(log, (Log{"careless"}));
    EXPECT_EQ(hv_EventHandler::OnRoundEnd().count(), 0u) << "a dead listener's subscription must not pile up";
}

TEST(EventHandler, RemoveAllTakesEveryoneOfOneOwnerOnly) {
    Log log;
    hvtest::TestWorld tw;
    auto& owner = GameObject::Create("Owner").AddComponent<CarelessListener>(log);
    auto& other = GameObject::Create("Other").AddComponent<CarelessListener>(log);
    // Awake already gave the owner one subscription, so this is its second and RemoveAll returns
    // 2. The other listener keeps its single one until its own RemoveAll returns 1.
    hv_EventHandler::OnRoundEnd().Add(owner, [&] { log.push_back("owner again"); });
    EXPECT_EQ(hv_EventHandler::OnRoundEnd().RemoveAll(owner), 2u);
    hv_EventHandler::OnRoundEndEvent();
    EXPECT_EQ(log, (Log{"careless"})) << "only the other listener is left";
    EXPECT_EQ(hv_EventHandler::OnRoundEnd().RemoveAll(other), 1u);
    EXPECT_TRUE(hv_EventHandler::OnRoundEnd().empty());
}

TEST(EventHandler, EachWorldHasItsOwnEvents) {
    int heardA = 0;
    hvtest::TestWorld a(hvtest::TestWorldConfig("a"));
    hvtest::TestWorld b(hvtest::TestWorldConfig("b"));
    {
        // Makes this world the current one until the block ends; the hub's static functions act on
        // whichever world is current. The same raise is made under the second world first and must
        // leave the counter at 0, then under this world, where it must give 1.
        auto scope = a.Use();
        hv_EventHandler::onMatchStart().Add([&] { ++heardA; });
    }
    {
        auto scope = b.Use();
        hv_EventHandler::CallOnMatchStart();
    }
    EXPECT_EQ(heardA, 0);
    auto scope = a.Use();
    hv_EventHandler::CallOnMatchStart();
    EXPECT_EQ(heardA, 1);
}
