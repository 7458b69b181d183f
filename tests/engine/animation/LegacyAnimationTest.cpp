/*
 * Checks the clip player: automatic start, wrap modes, speed, cross-fades and event marks.
 * MakePlayer gives each test an active object with four clips and Draw already playing. A test
 * then plays clips by name, steps the world 0.02 s at a time and reads a clip's state through
 * a["name"].
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/animation/Animation.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {
Animation& MakePlayer() {
    GameObject& object = GameObject::Create("weapon");
    // The object stays inactive while the clips are added, so enabling comes last and the
    // automatic start finds Draw. Being added first is what makes Draw the default.
    object.SetActive(false);
    auto& animation = object.AddComponent<Animation>();
    animation.AddClip("Draw", 0.4f);
    animation.AddClip("Fire", 0.5f, WrapMode::Once);
    animation.AddClip("Idle", 1.0f, WrapMode::Loop);
    animation.AddClip("Aim", 0.2f, WrapMode::ClampForever);
    object.SetActive(true);
    return animation;
}
}  // namespace

TEST(LegacyAnimation, PlaysTheDefaultClipAutomaticallyAndStopsAtItsEnd) {
    hvtest::TestWorld tw;
    Animation& a = MakePlayer();
    EXPECT_EQ(a.clip(), "Draw") << "the first clip added is the default";
    EXPECT_TRUE(a.IsPlaying("Draw")) << "played automatically when enabled";
    tw.Step(19);  // 0.38 s
    EXPECT_TRUE(a.isPlaying());
    EXPECT_NEAR(a["Draw"]->time(), 0.38f, 1e-4f);
    tw.Step(1);
    EXPECT_FALSE(a.isPlaying()) << "a clip that plays once stops at its end";
    EXPECT_EQ(a["Draw"]->time(), 0.0f) << "and rewinds";
    // Looking up an unknown name gives null, so the result may be dereferenced directly only for
    // clips that were added.
    EXPECT_EQ(a["Missing"], nullptr);
    EXPECT_FALSE(a.Play("Missing"));
    EXPECT_TRUE(tw->logHistory().Contains("no clip named 'Missing'", LogLevel::Warning));
}

TEST(LegacyAnimation, WrapModesAndSpeed) {
    hvtest::TestWorld tw;
    Animation& a = MakePlayer();
    a.Play("Idle");
    EXPECT_FALSE(a.IsPlaying("Draw")) << "Play stops the other clips";
    a["Idle"]->setSpeed(2.0f);
    tw.Step(30);  // 1.2 s of clip time
    EXPECT_TRUE(a.IsPlaying("Idle"));
    // 0.6 s at speed 2 is 1.2 s, which wraps to 0.2. Whole loops are dropped here, unlike in the
    // Animator's normalised time.
    EXPECT_NEAR(a["Idle"]->time(), 0.2f, 1e-4f);
    EXPECT_NEAR(a["Idle"]->normalizedTime(), 0.2f, 1e-4f);

    a.Play("Aim");
    tw.Step(20);
    EXPECT_TRUE(a.IsPlaying("Aim")) << "ClampForever holds the last frame";
    EXPECT_FLOAT_EQ(a["Aim"]->time(), 0.2f);

    a.Play("Fire");
    tw.Step(5);
    const float t = a["Fire"]->time();
    a.Play("Fire");  // already playing: keeps going
    EXPECT_EQ(a["Fire"]->time(), t);
    a.Rewind("Fire");
    EXPECT_EQ(a["Fire"]->time(), 0.0f);
    EXPECT_TRUE(a.IsPlaying("Fire"));
    a.Stop("Fire");
    // Each Play stopped the clip before it, so with Fire stopped nothing is left playing.
    EXPECT_FALSE(a.isPlaying());
}

TEST(LegacyAnimation, CrossFadeMovesWeightsAndStopsTheOldClip) {
    hvtest::TestWorld tw;
    Animation& a = MakePlayer();
    a.Play("Idle");
    a.CrossFade("Fire", 0.2f);
    EXPECT_TRUE(a.IsPlaying("Idle"));
    EXPECT_TRUE(a.IsPlaying("Fire"));
    tw.Step(5);
    // Five steps are 0.1 s of the 0.2 s fade, so both weights stand at one half.
    EXPECT_NEAR(a["Fire"]->weight(), 0.5f, 1e-4f);
    EXPECT_NEAR(a["Idle"]->weight(), 0.5f, 1e-4f);
    tw.Step(5);
    EXPECT_FALSE(a.IsPlaying("Idle")) << "faded out and stopped";
    EXPECT_NEAR(a["Fire"]->weight(), 1.0f, 1e-4f);
    EXPECT_NEAR(a["Fire"]->time(), 0.2f, 1e-4f);
}

namespace {
// Stores each event as text such as "ReloadSound(2)", in call order.
class Receiver : public Behaviour, public AnimationReceiver {
public:
    std::vector<std::string> calls;
    void OnAnimationEvent(const AnimationEvent& e) override {
        calls.push_back(e.functionName + "(" + std::to_string(e.intParameter) + ")");
    }
};
}  // namespace

TEST(LegacyAnimation, EventMarksCallReceiversOnTheObject) {
    hvtest::TestWorld tw;
    Animation& a = MakePlayer();
    auto& receiver = a.gameObject().AddComponent<Receiver>();
    a["Fire"]->AddEvent({0.1f, "FireAudio", 0, 0.0f, ""});
    a["Idle"]->AddEvent({0.5f, "ReloadSound", 2, 0.0f, ""});
    a.Play("Fire");
    tw.Step(30);
    EXPECT_EQ(receiver.calls, (std::vector<std::string>{"FireAudio(0)"}));
    a.Play("Idle");
    tw.Step(100);  // two loops
    // One FireAudio, because Fire plays once within its 0.6 s, plus ReloadSound at 0.5 s and 1.5 s
    // of the looping Idle.
    EXPECT_EQ(receiver.calls.size(), 3u);
    EXPECT_EQ(receiver.calls.back(), "ReloadSound(2)");
}
