/*
 * Checks footstep sounds in two stages: first the picking of a clip from a list, then the whole
 * path from the floor's tag through the controller to its audio source. Clips are told apart by
 * name, and a step counts as heard when the source's one-shot count goes up. The second test
 * builds a new rig for each row, so no count carries over.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/audio/AudioSource.h"
#include "game/player/FootStepsLibrary.h"
#include "tests/game/player/MovementRig.h"

using namespace game;
using namespace movementtest;

namespace {

// Names run from prefix0 to prefix(n-1), so no two clips of a list share one; n = 0 gives an empty
// list.
hv_FootStepsLibrary::ClipList Clips(const std::string& prefix, int n) {
    hv_FootStepsLibrary::ClipList clips;
    for (int i = 0; i < n; ++i) clips.push_back(engine::AudioClip::Tone(prefix + std::to_string(i), 440.0f, 0.2f));
    return clips;
}

}  // namespace

TEST(FootSteps, PickNeverRepeatsAClipAndCopesWithShortLists) {
    hvtest::TestWorld tw;
    struct Case {
        int clips;
        int distinct;  // clips heard over the picks
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{4, 4}}) {
        SCOPED_TRACE(c.clips);
        hv_FootStepsLibrary::ClipList clips = Clips("step", c.clips);
        std::set<std::string> heard;
        std::string previous;
        for (int i = 0; i < 100; ++i) {
            const auto clip = hv_FootStepsLibrary::PickClip(clips);
            if (c.clips == 0) {
                EXPECT_EQ(clip, nullptr);
                continue;
            }
            ASSERT_NE(clip, nullptr);
            // A single clip has to repeat, so the rule starts at two clips, where the picks must
            // alternate.
            if (c.clips > 1) {
                EXPECT_NE(clip->name(), previous);
            }
            previous = clip->name();
            heard.insert(previous);
        }
        EXPECT_EQ(static_cast<int>(heard.size()), c.distinct);
        EXPECT_EQ(static_cast<int>(clips.size()), c.clips);
    }
}

TEST(FootSteps, TheGroundsTagPicksTheListAndOnlyStepsOnTheGroundSound) {
    struct Case {
        const char* floorTag;
        int metal, dirt, plain;  // clips in each list
        bool sounds;
    };
    // An empty list is not replaced by another: Dirt with 2 metal and 2 plain clips stays silent,
    // and so does Water with 3 plain ones.
    for (const Case& c : {Case{"Metal", 1, 0, 2, true}, Case{"Dirt", 2, 0, 2, false}, Case{"Dirt", 0, 1, 0, true},
                          Case{"Untagged", 0, 0, 1, true}, Case{"Water", 0, 0, 3, false}}) {
        SCOPED_TRACE(std::string(c.floorTag) + " " + std::to_string(c.metal) + std::to_string(c.dirt) +
                     std::to_string(c.plain));
        // The tag must be set before the rig is built, because the rig's constructor creates the
        // floor with it.
        RigOptions options;
        options.floorTag = c.floorTag;
        MovementRig rig({}, options);
        auto library = std::make_shared<hv_FootStepsLibrary>();
        library->MetalStepSounds = Clips("metal", c.metal);
        library->DirtStepSounds = Clips("dirt", c.dirt);
        library->m_FootstepSounds = Clips("plain", c.plain);
        rig.controller->FootStepLibrary = library;
        engine::AudioSource* source = rig.controller->FootAudioSource.get();
        ASSERT_NE(source, nullptr);
        EXPECT_FLOAT_EQ(source->volume(), rig.controller->FootStepVolume);
        rig.controller->PlayFootStepAudio(true);
        EXPECT_EQ(source->oneShotCount(), c.sounds ? 1 : 0);

        // In the air: no step.
        rig.tw.Step(20);
        // Three steps of 0.02 s are far too short to fall from here, so the player is still
        // airborne at the check.
        rig.root->transform().setPosition({0.0f, 10.0f, 0.0f});
        rig.tw.Step(3);
        ASSERT_FALSE(rig.controller->isGrounded());
        // Rows that sounded already stand at 1, so the count is compared with itself and not with
        // 0.
        const int before = source->oneShotCount();
        rig.controller->PlayFootStepAudio(true);
        EXPECT_EQ(source->oneShotCount(), before);
    }
}
