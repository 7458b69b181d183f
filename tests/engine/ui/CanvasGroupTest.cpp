/*
 * Drives fades and inherited group values through a stepped test world. Each test builds its
 * elements once the world exists, starts a fade or sets values, then advances time with
 * Step(frames, seconds per frame) and reads the state in between. Nothing moves between steps, so
 * each expected alpha follows from elapsed time divided by duration. The hierarchy test needs no
 * steps, because effective values are worked out from the parents when asked for.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/ui/UI.h"
#include "tests/support/TestWorld.h"

using namespace engine;

TEST(CanvasGroup, FadeArrivesExactlyAfterItsDurationWithAFixedStep) {
    int completed = 0;  // outlives the world: hooks may write to it at shutdown
    hvtest::TestWorld tw;
    auto& group = UIBuilder::CreateElement("Cover").AddComponent<CanvasGroup>();
    group.onFadeComplete.AddListener([&] { ++completed; });
    group.FadeTo(0.0f, 0.5f);
    EXPECT_TRUE(group.isFading());
    EXPECT_EQ(group.alpha(), 1.0f) << "a fade moves from the next frame on";

    // 24 frames of 0.02 s make 0.48 s of the 0.5 s fade, which leaves 1 - 0.48 / 0.5 = 0.04.
    tw.Step(24, 0.02f);
    EXPECT_TRUE(group.isFading());
    EXPECT_NEAR(group.alpha(), 0.04f, 1e-4f);
    EXPECT_EQ(completed, 0);
    // The 25th frame reaches 0.5 s. Summed float steps may miss that by a rounding error, yet the
    // fade has to end in this frame and land on exactly 0.
    tw.Step(1, 0.02f);
    EXPECT_FALSE(group.isFading());
    EXPECT_EQ(group.alpha(), 0.0f);
    EXPECT_EQ(completed, 1);
    tw.Step(5, 0.02f);
    EXPECT_EQ(completed, 1);
}

TEST(CanvasGroup, NewerFadeReplacesTheRunningOneFromWhereItIs) {
    hvtest::TestWorld tw;
    auto& group = UIBuilder::CreateElement("Window").AddComponent<CanvasGroup>();
    group.setAlpha(0.0f);
    group.FadeTo(1.0f, 1.0f);
    tw.Step(25, 0.02f);  // half way
    EXPECT_NEAR(group.alpha(), 0.5f, 1e-4f);
    group.FadeTo(0.0f, 0.1f);
    EXPECT_EQ(group.fadeTarget(), 0.0f);
    // The new fade starts from the current 0.5 and needs five frames for its 0.1 s.
    tw.Step(5, 0.02f);
    EXPECT_FALSE(group.isFading());
    EXPECT_EQ(group.alpha(), 0.0f);
    // One more second is longer than the replaced fade had left, so a leftover of it would show up
    // here.
    tw.Step(50, 0.02f);
    EXPECT_EQ(group.alpha(), 0.0f) << "the replaced fade must not resume";

    group.FadeTo(1.0f, 1.0f);
    tw.Step(10, 0.02f);
    // The fade stands near 0.2 here. If it kept running, the next ten frames would move alpha away
    // from 0.3.
    group.setAlpha(0.3f);  // an explicit value stops the fade
    tw.Step(10, 0.02f);
    EXPECT_FALSE(group.isFading());
    EXPECT_EQ(group.alpha(), 0.3f);
}

TEST(CanvasGroup, FadeInRealTimeIgnoresTheTimeScale) {
    hvtest::TestWorld tw;
    auto& scaled = UIBuilder::CreateElement("Scaled").AddComponent<CanvasGroup>();
    auto& real = UIBuilder::CreateElement("Real").AddComponent<CanvasGroup>();
    scaled.FadeTo(0.0f, 0.2f);
    // The third argument selects unscaled time. With the scale at 0 only this fade gets through
    // its ten frames of 0.02 s.
    real.FadeTo(0.0f, 0.2f, true);
    Time::setTimeScale(0.0f);
    tw.Step(10, 0.02f);
    EXPECT_EQ(scaled.alpha(), 1.0f);
    EXPECT_EQ(real.alpha(), 0.0f);
    EXPECT_FALSE(real.isFading());
}

TEST(CanvasGroup, CompletionListenerMayChainTheNextFade) {
    bool chained = false;  // outlives the world: hooks may write to it at shutdown
    hvtest::TestWorld tw;
    auto& group = UIBuilder::CreateElement("Message").AddComponent<CanvasGroup>();
    group.setAlpha(0.0f);
    group.onFadeComplete.AddListener([&] {
        // Without the flag the end of the second fade would start a third, and the group would
        // never stop fading.
        if (!chained) {
            chained = true;
            group.FadeTo(0.0f, 0.2f);
        }
    });
    group.FadeTo(1.0f, 0.2f);
    tw.Step(10, 0.02f);
    // The chained fade begins inside the completion call but moves from the next frame on, so
    // alpha still shows the exact end value of the first.
    EXPECT_EQ(group.alpha(), 1.0f);
    EXPECT_TRUE(group.isFading());
    tw.Step(10, 0.02f);
    EXPECT_EQ(group.alpha(), 0.0f);
    EXPECT_FALSE(group.isFading());
}

TEST(CanvasGroup, EffectiveValuesCombineDownTheHierarchy) {
    hvtest::TestWorld tw;
    GameObject& canvas = UIBuilder::CreateCanvas("Canvas");
    auto& outer = canvas.AddComponent<CanvasGroup>();
    GameObject& panel = UIBuilder::CreateElement("Panel", &canvas.transform());
    auto& middle = panel.AddComponent<CanvasGroup>();
    GameObject& leaf = UIBuilder::CreateElement("Icon", &panel.transform());
    auto& image = leaf.AddComponent<Image>();
    outer.setAlpha(0.5f);
    middle.setAlpha(0.5f);
    image.setColor(Color(1, 1, 1, 0.8f));
    // The groups multiply to 0.5 * 0.5 = 0.25. The image's own colour alpha comes in only with its
    // effective alpha: 0.25 * 0.8 = 0.2.
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(leaf), 0.25f);
    EXPECT_FLOAT_EQ(image.effectiveAlpha(), 0.2f);
    EXPECT_TRUE(image.isVisible());

    // Both cases below give 0.5 for different reasons: first the outer group is cut off and the
    // middle one counts, then the middle one is disabled and the outer one counts.
    middle.setIgnoreParentGroups(true);
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(leaf), 0.5f);
    middle.setIgnoreParentGroups(false);
    middle.setEnabled(false);
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(leaf), 0.5f) << "a disabled group counts for nothing";
    middle.setEnabled(true);

    outer.setBlocksRaycasts(false);
    EXPECT_FALSE(CanvasGroup::EffectiveBlocksRaycasts(leaf));
    EXPECT_TRUE(CanvasGroup::EffectiveInteractable(leaf));
    outer.setAlpha(0.0f);
    EXPECT_FALSE(image.isVisible());
    outer.setAlpha(7.0f);
    EXPECT_EQ(outer.alpha(), 1.0f) << "alpha is kept in 0..1";
}

TEST(CanvasGroup, GraphicCrossFadesItsAlphaAndKeepsItsTint) {
    hvtest::TestWorld tw;
    auto& text = UIBuilder::CreateElement("FriendMessage").AddComponent<Text>();
    text.setColor(Color(1, 1, 1, 0));
    text.CrossFadeAlpha(1.0f, 0.7f);
    tw.Step(20, 0.02f);
    EXPECT_TRUE(text.isFading());
    text.setColor(Color::red());  // tint changes while the fade owns the alpha
    // Red carries alpha 1, but the running fade keeps its own value: 0.4 s of 0.7 s, about 0.571.
    EXPECT_NEAR(text.color().a, 20 * 0.02f / 0.7f, 1e-4f);
    tw.Step(15, 0.02f);
    EXPECT_FALSE(text.isFading());
    EXPECT_EQ(text.color(), Color::red());
    text.CrossFadeAlpha(0.0f, 1.0f);
    tw.Step(50, 0.02f);
    EXPECT_EQ(text.color().a, 0.0f);
}

TEST(CanvasGroup, DestroyedWhileFadingIsDroppedSafely) {
    hvtest::TestWorld tw;
    GameObject& cover = UIBuilder::CreateElement("Cover");
    // The fade lasts 1 s and the test steps only 0.06 s, so the count can reach zero only by
    // dropping the destroyed group, not by finishing.
    cover.AddComponent<CanvasGroup>().FadeTo(0.0f, 1.0f);
    Destroy(cover);
    tw.Step(3, 0.02f);
    EXPECT_EQ(tw->System<UISystem>().runningFades(), 0u);
}
