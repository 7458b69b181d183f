/*
 * Checks the Animator state machine: controllers are built in code or read from JSON, attached to
 * a new GameObject, and judged by the states, parameters, logs and callbacks that come back. Time
 * moves when a test calls tw.Step, and the figures take one step as 0.02 s, so 50 steps make a
 * second. MakeController supplies the shared two-layer graph and MakeAnimator attaches it. Several
 * tests stop a step or so on either side of a boundary, so changing a clip length, exit time or
 * duration in the graph means recounting their steps.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/animation/Animation.h"
#include "tests/support/TestWorld.h"

using namespace engine;
using Mode = AnimatorConditionMode;

namespace {

/// Base layer: Idle (2 s loop) <-> Walk (1 s loop) on Speed, Draw (1 s) -> Idle at exit time 0.8,
/// Any State -> Hit (0.5 s) on the Hit trigger, Hit -> Idle when it ends. An upper layer at weight 0.25.
std::shared_ptr<AnimatorController> MakeController() {
    auto c = std::make_shared<AnimatorController>();
    c->name = "Body";
    c->AddFloat("Speed");
    c->AddFloat("SpeedMul", 1.0f);
    c->AddBool("Crouch");
    c->AddInt("UpperState", 0);
    c->AddTrigger("Hit");
    auto& base = c->AddLayer("Base Layer");
    // The order of these calls matters: the event test reaches Walk as layers[0].states[1], so a
    // state put in front of it would receive the events instead.
    base.AddState("Idle", 2.0f, true);
    base.AddState("Walk", 1.0f, true).speedParameter = "SpeedMul";
    base.AddState("Draw", 1.0f, false);
    base.AddState("Hit", 0.5f, false);
    base.defaultState = "Idle";
    // Walk is entered above 0.1 and left below 0.1. At exactly 0.1 neither condition holds, so the
    // layer stays where it is instead of bouncing between the two.
    base.AddTransition("Idle", "Walk").AddCondition(Mode::Greater, "Speed", 0.1f).duration = 0.1f;
    base.AddTransition("Walk", "Idle").AddCondition(Mode::Less, "Speed", 0.1f).duration = 0.1f;
    auto& drawDone = base.AddTransition("Draw", "Idle");
    drawDone.hasExitTime = true;
    drawDone.exitTime = 0.8f;
    drawDone.duration = 0.0f;
    // A zero duration completes the change in the step that takes it, which lets tests look at the
    // new state after a single tw.Step.
    base.AddAnyStateTransition("Hit").AddCondition(Mode::If, "Hit").duration = 0.0f;
    auto& recover = base.AddTransition("Hit", "Idle");
    recover.hasExitTime = true;
    recover.exitTime = 1.0f;
    recover.duration = 0.0f;
    auto& upper = c->AddLayer("Upper", 0.25f);
    upper.mask = AnimatorLayerMask::UpperBody;
    upper.AddState("Empty");
    upper.AddState("RifleFire", 0.3f);
    // Upper has no transition out of RifleFire, so once there it stays until a Play call moves it.
    // Values other than 1, such as the 4 in the parameter test, do not fire this.
    upper.AddTransition("Empty", "RifleFire").AddCondition(Mode::Equals, "UpperState", 1).duration = 0.0f;
    return c;
}

// The default argument is evaluated at each call, so animators made without one do not share a
// controller. The controller is taken as const: a test that needs extra transitions or events
// edits it first. EXPECT_TRUE does not stop on failure, so the animator is returned even when the
// controller was refused.
Animator& MakeAnimator(std::shared_ptr<const AnimatorController> controller = MakeController()) {
    auto& animator = GameObject::Create("body").AddComponent<Animator>();
    EXPECT_TRUE(animator.setRuntimeAnimatorController(std::move(controller)));
    return animator;
}

bool InState(const Animator& a, const char* state, int layer = 0) {
    return a.GetCurrentAnimatorStateInfo(layer).IsName(state);
}

}  // namespace

TEST(Animator, ParametersRoundTripByNameAndHash) {
    hvtest::TestWorld tw;
    Animator& a = MakeAnimator();
    EXPECT_EQ(a.GetFloat("SpeedMul"), 1.0f) << "defaults come from the controller";
    a.SetFloat("Speed", 3.5f);
    a.SetInteger(Animator::StringToHash("UpperState"), 4);
    a.SetBool("Crouch", true);
    EXPECT_EQ(a.GetFloat(Animator::StringToHash("Speed")), 3.5f);
    EXPECT_EQ(a.GetInteger("UpperState"), 4);
    EXPECT_TRUE(a.GetBool("Crouch")) << "a bool reads back what was set";
    a.SetTrigger("Hit");
    EXPECT_TRUE(a.IsTriggerSet("Hit"));
    a.ResetTrigger("Hit");
    EXPECT_FALSE(a.IsTriggerSet("Hit"));

    a.SetFloat("Nope", 1.0f);
    EXPECT_TRUE(tw->logHistory().Contains("parameter 'Nope' does not exist", LogLevel::Warning));
    a.SetFloat("UpperState", 2.0f);
    EXPECT_TRUE(tw->logHistory().Contains("'UpperState' is a Int parameter", LogLevel::Warning));
    EXPECT_EQ(a.GetInteger("UpperState"), 4) << "a wrongly typed set changes nothing";
}

TEST(Animator, TransitionOnAParameterBlendsForItsDuration) {
    hvtest::TestWorld tw;
    Animator& a = MakeAnimator();
    tw.Step(5);
    EXPECT_TRUE(InState(a, "Idle"));
    EXPECT_FALSE(a.IsInTransition(0));
    a.SetFloat("Speed", 1.0f);
    tw.Step();
    ASSERT_TRUE(a.IsInTransition(0));
    EXPECT_TRUE(a.GetNextAnimatorStateInfo(0).IsName("Walk"));
    EXPECT_TRUE(InState(a, "Idle")) << "the source stays current during the blend";
    tw.Step(4);  // 0.1 s of blend
    EXPECT_TRUE(a.IsInTransition(0));
    // The blend time runs from the step after the one that started it: four steps give 0.08 s and
    // this fifth one reaches the 0.1 s duration.
    tw.Step(1);
    EXPECT_FALSE(a.IsInTransition(0));
    EXPECT_TRUE(InState(a, "Walk"));
    EXPECT_TRUE(InState(a, "Base Layer.Walk")) << "full path names match too";
    EXPECT_EQ(a.GetNextAnimatorStateInfo(0).name, "");
}

TEST(Animator, TriggerIsConsumedByTheTransitionThatUsesIt) {
    hvtest::TestWorld tw;
    Animator& a = MakeAnimator();
    a.SetTrigger("Hit");
    tw.Step();
    EXPECT_TRUE(InState(a, "Hit"));
    EXPECT_FALSE(a.IsTriggerSet("Hit")) << "consumed when the transition fired";
    tw.Step(24);  // 0.48 s into the 0.5 s clip
    EXPECT_TRUE(InState(a, "Hit"));
    // 24 steps left the clip at 0.48 s; two more pass its end at 0.52 s, and the zero-duration
    // recovery transition lands in Idle.
    tw.Step(2);
    EXPECT_TRUE(InState(a, "Idle")) << "exit time 1 leaves when the clip ends";
    tw.Step(30);
    EXPECT_TRUE(InState(a, "Idle")) << "no second hit without a second trigger";
}

TEST(Animator, ExitTimeWaitsForTheSourceStateTime) {
    hvtest::TestWorld tw;
    Animator& a = MakeAnimator();
    a.Play("Draw", 0, 0.0f);
    tw.Step(39);  // 0.78 s
    EXPECT_TRUE(InState(a, "Draw"));
    tw.Step(2);
    EXPECT_TRUE(InState(a, "Idle"));

    // A looping state offers an exit time below 1 once per loop: a condition that becomes true after the
    // mark waits for the next loop.
    auto c = MakeController();
    // The transition goes in before the animator is made, since MakeAnimator hands the controller
    // over as const. It needs both Crouch and the 0.5 mark.
    auto& loopExit = c->layers[0].AddTransition("Walk", "Draw");
    loopExit.AddCondition(Mode::If, "Crouch");
    loopExit.hasExitTime = true;
    loopExit.exitTime = 0.5f;
    loopExit.duration = 0.0f;
    Animator& b = MakeAnimator(c);
    // With Speed at 0, Walk would leave for Idle before the exit time could be tested.
    b.SetFloat("Speed", 1.0f);
    b.Play("Walk", 0, 0.0f);
    tw.Step(35);  // 0.7
    // Crouch turns true at 0.7, after the first mark at 0.5, so the next chance is 1.5: 74 steps
    // in total stop at 1.48 and 76 reach 1.52.
    b.SetBool("Crouch", true);
    tw.Step(39);  // 1.48
    EXPECT_TRUE(InState(b, "Walk"));
    tw.Step(2);  // past 1.5
    EXPECT_TRUE(InState(b, "Draw"));
}

TEST(Animator, CrossFadeTimingAndRepeatedCallsDoNotRestart) {
    hvtest::TestWorld tw;
    Animator& a = MakeAnimator();
    a.CrossFadeInFixedTime("Draw", 0.2f);
    // The blend exists as soon as the call returns, before any step. Five steps then give 0.1 s of
    // 0.2 s, hence 0.5.
    EXPECT_TRUE(a.IsInTransition(0));
    tw.Step(5);
    EXPECT_NEAR(a.GetAnimatorTransitionInfo(0).normalizedTime, 0.5f, 1e-4f);
    // Draw is already the blend's target, so the running blend is left alone. Nine steps in total
    // give 0.18 s; a restart would have left 0.08 s.
    a.CrossFadeInFixedTime("Draw", 0.2f);  // every frame, as game code often does
    tw.Step(4);
    EXPECT_TRUE(a.IsInTransition(0)) << "0.18 s of 0.2";
    EXPECT_NEAR(a.GetNextAnimatorStateInfo(0).normalizedTime, 0.18f, 1e-4f);
    tw.Step(1);
    EXPECT_FALSE(a.IsInTransition(0));
    EXPECT_TRUE(InState(a, "Draw"));

    // Normalised duration: a fraction of the current state's length (Idle is 2 s).
    a.Play("Idle", 0, 0.0f);
    a.CrossFade("Walk", 0.5f);
    EXPECT_NEAR(a.GetAnimatorTransitionInfo(0).duration, 1.0f, 1e-5f);
    // A cross-fade to the current state restarts it through a blend.
    a.Play("Walk", 0, 0.6f);
    a.CrossFadeInFixedTime("Walk", 0.1f);
    EXPECT_TRUE(a.IsInTransition(0));
    // Walk is the current state here, not the target of a running blend, so a new blend does
    // begin, with the incoming Walk at 0 and the outgoing one at 0.6.
    EXPECT_EQ(a.GetNextAnimatorStateInfo(0).normalizedTime, 0.0f);
}

TEST(Animator, NormalizedTimeAdvancesWithSpeedsAndCountsLoops) {
    hvtest::TestWorld tw;
    Animator& a = MakeAnimator();
    tw.Step(50);  // 1 s of a 2 s loop
    EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-4f);
    // 125 steps in total are 2.5 s, and 2.5 / 2 = 1.25: one whole loop and a quarter of the next.
    tw.Step(75);
    EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 1.25f, 1e-4f) << "the integer part counts loops";

    a.setSpeed(2.0f);
    a.Play("Idle", 0, 0.0f);
    tw.Step(10);
    EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.2f, 1e-4f);
    a.setSpeed(1.0f);

    a.SetFloat("Speed", 1.0f);
    a.SetFloat("SpeedMul", 0.5f);
    a.Play("Walk", 0, 0.0f);
    // 0.2 s x 0.5 = 0.1 s of the 1 s clip, and the reported length becomes 1 / 0.5 = 2 s. Speed is
    // above 0.1 so that Walk does not leave.
    tw.Step(10);
    const AnimatorStateInfo walk = a.GetCurrentAnimatorStateInfo(0);
    EXPECT_NEAR(walk.normalizedTime, 0.1f, 1e-4f) << "the speed parameter multiplies the state speed";
    EXPECT_NEAR(walk.length, 2.0f, 1e-4f) << "length is clip length / speed";
    EXPECT_TRUE(walk.loop);

    a.Play("Walk");  // already current: keeps its time
    EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.1f, 1e-4f);
    a.Play("Walk", 0, 0.0f);  // explicit time restarts
    EXPECT_EQ(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);

    a.Play("Hit", 0, 0.9f);
    a.SetTrigger("Hit");  // Any State -> Hit cannot restart Hit itself
    // One step adds 0.02 / 0.5 = 0.04, giving about 0.94, still short of the exit time of 1. A
    // restart would drop the time to near 0.
    tw.Step(1);
    EXPECT_GT(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.9f);
}

TEST(Animator, PlayFindsTheLayerAndRefusesUnknownStates) {
    hvtest::TestWorld tw;
    Animator& a = MakeAnimator();
    a.Play("RifleFire");  // layer -1: the first layer that has it
    EXPECT_TRUE(InState(a, "RifleFire", 1));
    EXPECT_TRUE(InState(a, "Idle", 0));
    a.Play("Nowhere", 0);
    EXPECT_TRUE(tw->logHistory().Contains("state 'Nowhere' not found", LogLevel::Warning));
    a.Play("Idle", 1);
    EXPECT_TRUE(InState(a, "RifleFire", 1)) << "the named layer does not have it";
    a.SetInteger("UpperState", 1);
    a.Play("Empty", 1, 0.0f);
    // Upper was put back in Empty with UpperState at 1, so the zero-duration Equals transition
    // brings RifleFire back in one step.
    tw.Step();
    EXPECT_TRUE(InState(a, "RifleFire", 1)) << "Equals on an int parameter";
}

TEST(Animator, LayerWeightsStartAtTheirDefaultsAndClamp) {
    hvtest::TestWorld tw;
    Animator& a = MakeAnimator();
    EXPECT_EQ(a.layerCount(), 2);
    EXPECT_EQ(a.GetLayerIndex("Upper"), 1);
    EXPECT_EQ(a.GetLayerIndex("Missing"), -1);
    EXPECT_EQ(a.GetLayerName(1), "Upper");
    EXPECT_FLOAT_EQ(a.GetLayerWeight(1), 0.25f);
    a.SetLayerWeight(1, 1.7f);
    EXPECT_FLOAT_EQ(a.GetLayerWeight(1), 1.0f);
    a.SetLayerWeight(1, -1.0f);
    EXPECT_FLOAT_EQ(a.GetLayerWeight(1), 0.0f);
    a.SetLayerWeight(7, 1.0f);  // out of range: ignored
    EXPECT_EQ(a.GetLayerWeight(7), 0.0f);
    a.SetLayerWeight(1, 0.6f);
    a.SetFloat("Speed", 2.0f);
    tw.Step(10);
    a.Rebind();
    EXPECT_FLOAT_EQ(a.GetLayerWeight(1), 0.25f) << "Rebind restores the defaults";
    EXPECT_EQ(a.GetFloat("Speed"), 0.0f);
    EXPECT_TRUE(InState(a, "Idle"));
}

TEST(Animator, IKGoalsAreStoredForOneFrame) {
    hvtest::TestWorld tw;
    Animator& a = MakeAnimator();
    a.SetLookAtPosition({1, 2, 3});
    a.SetLookAtWeight(0.8f, 0.9f, 1.0f, 1.0f, 0.5f);
    a.SetIKPosition(AvatarIKGoal::LeftHand, {0.2f, 1.1f, 0.4f});
    a.SetIKPositionWeight(AvatarIKGoal::LeftHand, 2.0f);
    a.SetIKRotation(AvatarIKGoal::RightFoot, Quaternion::Euler(0, 90, 0));
    a.SetIKRotationWeight(AvatarIKGoal::RightFoot, 0.5f);
    EXPECT_EQ(a.lookAtPosition(), Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(a.lookAtWeights().weight, 0.8f);
    EXPECT_FLOAT_EQ(a.lookAtWeights().body, 0.9f);
    EXPECT_FLOAT_EQ(a.lookAtWeights().clamp, 0.5f);
    EXPECT_EQ(a.GetIKPosition(AvatarIKGoal::LeftHand), Vector3(0.2f, 1.1f, 0.4f));
    EXPECT_FLOAT_EQ(a.GetIKPositionWeight(AvatarIKGoal::LeftHand), 1.0f) << "clamped to 0..1";
    EXPECT_EQ(a.GetIKRotation(AvatarIKGoal::RightFoot), Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(a.GetIKPositionWeight(AvatarIKGoal::RightHand), 0.0f);

    // A step uses up the weights but not the positions. Code that wants a goal held has to set the
    // weight again before each frame.
    tw.Step();
    EXPECT_EQ(a.lookAtWeights().weight, 0.0f) << "no look-at without a fresh target";
    EXPECT_EQ(a.GetIKPositionWeight(AvatarIKGoal::LeftHand), 0.0f);
    EXPECT_EQ(a.GetIKPosition(AvatarIKGoal::LeftHand), Vector3(0.2f, 1.1f, 0.4f)) << "positions stay";
}

namespace {
// Sits on the animator's own object and records its calls in order, with events kept as text such
// as "Step:1".
class EventListener : public Behaviour, public AnimationReceiver {
public:
    std::vector<std::string> heard;
    std::vector<int> layers;
    void OnAnimationEvent(const AnimationEvent& event) override {
        heard.push_back(event.functionName + ":" + std::to_string(event.intParameter));
    }
    void OnAnimatorIK(int layer) override { layers.push_back(layer); }
};
}  // namespace

TEST(Animator, EventsReachReceiversOncePerPassAndIKHookRunsPerIKLayer) {
    hvtest::TestWorld tw;
    auto c = MakeController();
    c->layers[0].states[1].events.push_back({0.25f, "Step", 1, 0.0f, ""});
    c->layers[0].states[1].events.push_back({0.75f, "Step", 2, 0.0f, ""});
    // Only Upper gets the IK pass, so the hook is expected with layer index 1 and never 0.
    c->layers[1].ikPass = true;
    Animator& a = MakeAnimator(c);
    auto& listener = a.gameObject().AddComponent<EventListener>();
    int callbacks = 0;
    // callbacks is captured by reference, so it has to outlive the stepping below. The callback
    // and the receiver are both served: four events reach each.
    a.onAnimationEvent = [&](const AnimationEvent&) { ++callbacks; };
    a.SetFloat("Speed", 1.0f);
    a.Play("Walk", 0, 0.0f);
    tw.Step(100);  // two loops of the 1 s walk
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"Step:1", "Step:2", "Step:1", "Step:2"}));
    EXPECT_EQ(callbacks, 4);
    EXPECT_EQ(listener.layers.size(), 100u) << "once per frame for the one IK layer";
    EXPECT_EQ(listener.layers.front(), 1);

    a.setEnabled(false);
    const float frozen = a.GetCurrentAnimatorStateInfo(0).normalizedTime;
    tw.Step(10);
    EXPECT_EQ(a.GetCurrentAnimatorStateInfo(0).normalizedTime, frozen) << "a disabled animator holds still";
}

TEST(Animator, BlendTreeMixesChildMotionsAndLengths) {
    hvtest::TestWorld tw;
    auto c = std::make_shared<AnimatorController>();
    c->AddFloat("Speed");
    auto& layer = c->AddLayer("Base");
    auto& move = layer.AddState("Move", 1.0f, true);
    // Motions are listed by rising Speed threshold (0, 1, 2) with lengths of 2, 1 and 0.5 s. The
    // mix of these replaces the 1 s length given to the state itself.
    move.blendTree =
            BlendTree1D{"Speed", {{"Idle", 2.0f, 0.0f, 1.0f}, {"Walk", 1.0f, 1.0f, 1.0f}, {"Run", 0.5f, 2.0f, 1.0f}}};
    Animator& a = MakeAnimator(c);
    // 1.5 lies midway between Walk at 1 and Run at 2: 0.5 x 1 + 0.5 x 0.5 = 0.75 s. The length
    // follows the parameter without a step, and Idle, having no share, is left out of the samples.
    a.SetFloat("Speed", 1.5f);
    EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).length, 0.75f, 1e-5f) << "half Walk, half Run";
    std::vector<MotionSample> motions;
    a.CollectMotions(0, motions);
    ASSERT_EQ(motions.size(), 2u);
    EXPECT_EQ(motions[0].clip, "Walk");
    EXPECT_FLOAT_EQ(motions[0].weight, 0.5f);
    EXPECT_EQ(motions[1].clip, "Run");
    a.SetFloat("Speed", -3.0f);
    EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).length, 2.0f, 1e-5f) << "below the first threshold: the first motion";
}

TEST(AnimatorController, LoadsFromJson) {
    hvtest::TestWorld tw;
    auto controller = AnimatorController::FromJson(R"({
        "name": "Loading",
        "parameters": [{"name": "show", "type": "Bool", "default": false}, {"name": "Go", "type": "Trigger"}],
        "layers": [{"name": "Base Layer", "defaultState": "hidden", "ikPass": true,
            "states": [{"name": "hidden", "length": 0.5},
                       {"name": "show", "length": 0.5, "loop": true, "events": [{"time": 0.1, "function": "Shown", "int": 3}]}],
            "transitions": [{"from": "hidden", "to": "show", "duration": 0,
                             "conditions": [{"parameter": "show", "mode": "If"}]},
                            {"from": "Any State", "to": "hidden", "duration": 0.1, "fixedDuration": false,
                             "conditions": [{"parameter": "show", "mode": "IfNot"}]}]}]})");
    ASSERT_TRUE(controller.ok()) << controller.error();
    const AnimatorController& c = controller.value();
    EXPECT_EQ(c.layers[0].states[1].events[0].functionName, "Shown");
    EXPECT_FALSE(c.layers[0].transitions[1].hasFixedDuration);
    Animator& a = MakeAnimator(std::make_shared<AnimatorController>(c));
    EXPECT_TRUE(InState(a, "hidden"));
    a.SetBool("show", true);
    tw.Step();
    EXPECT_TRUE(InState(a, "show"));
}

TEST(AnimatorController, RefusesBrokenDescriptionsNamingTheProblem) {
    hvtest::TestWorld tw;
    // Ends inside the open transitions array; each case that uses it adds a transition and then
    // closes the array, the layer, the layers array and the object with ]}]}.
    const std::string layer = R"("layers": [{"name": "L", "states": [{"name": "A"}, {"name": "B"}], "transitions": [)";
    struct Case {
        const char* what;
        std::string json;
        const char* error;
    };
    // The unknown-state case sets hasExitTime so that the missing destination is the fault to
    // report, not a transition with no way to fire.
    const Case cases[] = {
            {"not JSON", "{layers: ", "JSON"},
            {"no layers", R"({"parameters": []})", "no layers"},
            {"wrong field type", R"({"layers": [{"name": 5, "states": [{"name": "A"}]}]})",
             "layers[0].name must be a string"},
            {"unknown enum",
             R"({"parameters": [{"name": "p", "type": "Vector"}], "layers": [{"states": [{"name": "A"}]}]})",
             "unknown value"},
            {"unknown state", "{" + layer + R"({"from": "A", "to": "C", "hasExitTime": true}]}]})",
             "unknown destination state"},
            {"unknown parameter",
             "{" + layer + R"({"from": "A", "to": "B", "conditions": [{"parameter": "x", "mode": "If"}]}]}]})",
             "unknown parameter 'x'"},
            {"condition on the wrong type",
             R"({"parameters": [{"name": "f", "type": "Float"}],)" + layer +
                     R"({"from": "A", "to": "B", "conditions": [{"parameter": "f", "mode": "If"}]}]}]})",
             "If does not apply to Float"},
            {"transition that can never fire", "{" + layer + R"({"from": "A", "to": "B"}]}]})",
             "needs a condition or an exit time"},
            {"duplicate state", R"({"layers": [{"name": "L", "states": [{"name": "A"}, {"name": "A"}]}]})",
             "defined twice"},
    };
    for (const Case& c : cases) {
        auto result = AnimatorController::FromJson(c.json);
        // ASSERT ends the test here, because the next line reads the error, which a successful
        // result would not have.
        ASSERT_FALSE(result.ok()) << c.what;
        EXPECT_NE(result.error().message.find(c.error), std::string::npos) << c.what << ": " << result.error();
    }
    // A controller built in code does not go through FromJson, so the assignment has to check it.
    // MakeAnimator is not used because it expects the assignment to succeed.
    auto broken = std::make_shared<AnimatorController>();
    broken->AddLayer("Empty");
    auto& a = GameObject::Create("a").AddComponent<Animator>();
    EXPECT_FALSE(a.setRuntimeAnimatorController(broken));
    EXPECT_FALSE(a.hasController());
    EXPECT_TRUE(tw->logHistory().Contains("no states", LogLevel::Error));
}
