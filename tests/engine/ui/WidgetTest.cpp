/*
 * Checks what the widgets store, when their events fire and what makes them refuse a click. Each
 * test builds its widgets in a TestWorld of its own, and most attach listeners that count or
 * record calls, to be compared with the stored values. The rule behind many of the numbers is that
 * a setter first clamps its input and then compares it with the old value, so an input that ends
 * up equal fires nothing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/ui/UI.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// Without a parent the object stands alone, with no canvas above it, which is enough for setters
// and events.
template <class T>
T& Make(const char* name, Transform* parent = nullptr) {
    return UIBuilder::CreateElement(name, parent).AddComponent<T>();
}

}  // namespace

// Each widget: the silent setter never fires; the normal setter fires exactly once per change and not for
// a value that is already there (or that clamps to it).
TEST(Widgets, SilentSettersNeverNotifyAndNormalSettersNotifyOncePerChange) {
    hvtest::TestWorld tw;
    struct Case {
        const char* name;
        std::function<void(int& fired)> run;
    };
    auto& toggle = Make<Toggle>("toggle");
    auto& slider = Make<Slider>("slider");
    auto& dropdown = Make<Dropdown>("dropdown");
    auto& field = Make<InputField>("field");
    dropdown.AddOptions(std::vector<std::string>{"EU", "US", "ASIA"});
    int toggleFired = 0, sliderFired = 0, dropdownFired = 0, fieldFired = 0;
    bool lastToggle = false;
    float lastSlider = -1.0f;
    // Starts at -1 because the expected last value is 0; a listener that never ran could otherwise
    // pass for one that reported it.
    int lastDropdown = -1;
    std::string lastField;
    toggle.onValueChanged.AddListener([&](bool v) { ++toggleFired, lastToggle = v; });
    slider.onValueChanged.AddListener([&](float v) { ++sliderFired, lastSlider = v; });
    dropdown.onValueChanged.AddListener([&](int v) { ++dropdownFired, lastDropdown = v; });
    field.onValueChanged.AddListener([&](const std::string& v) { ++fieldFired, lastField = v; });

    toggle.SetIsOnWithoutNotify(true);
    slider.SetValueWithoutNotify(0.5f);
    dropdown.SetValueWithoutNotify(2);
    field.SetTextWithoutNotify("silent");
    // The counters only go up, so a sum of zero means that each of them is zero.
    EXPECT_EQ(toggleFired + sliderFired + dropdownFired + fieldFired, 0);
    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(slider.value(), 0.5f);
    EXPECT_EQ(dropdown.value(), 2);
    EXPECT_EQ(field.text(), "silent");

    // The widgets now hold true, 0.5, 2 and "silent". Each sees exactly one real change among the
    // calls below, so every counter must end at 1; the slider, for example, goes 0.5, 0.5, 1, 1.
    toggle.setIsOn(true);   // unchanged
    slider.setValue(0.5f);  // unchanged
    slider.setValue(7.0f);  // clamps to 1: a change
    slider.setValue(9.0f);  // clamps to 1 again: no change
    dropdown.setValue(2);   // unchanged
    dropdown.setValue(99);  // clamps to 2: no change
    dropdown.setValue(0);
    field.setText("silent");  // unchanged
    field.setText("loud");
    toggle.setIsOn(false);
    EXPECT_EQ(toggleFired, 1);
    EXPECT_FALSE(lastToggle);
    EXPECT_EQ(sliderFired, 1);
    EXPECT_EQ(lastSlider, 1.0f);
    EXPECT_EQ(dropdownFired, 1);
    EXPECT_EQ(lastDropdown, 0);
    EXPECT_EQ(fieldFired, 1);
    EXPECT_EQ(lastField, "loud");
}

TEST(Widgets, DropdownClampsItsValueAndKeepsTheCaptionCurrent) {
    hvtest::TestWorld tw;
    auto& dropdown = Make<Dropdown>("regions");
    auto& caption = Make<Text>("caption", &dropdown.transform());
    dropdown.setCaptionText(&caption);
    int fired = 0;
    dropdown.onValueChanged.AddListener([&](int) { ++fired; });

    dropdown.setValue(3);  // no options: stays 0
    EXPECT_EQ(dropdown.value(), 0);
    EXPECT_EQ(caption.text(), "");
    // The value was 0 before and stays 0, yet the caption must change: it has to follow the
    // options as well as the value.
    dropdown.AddOptions(std::vector<std::string>{"eu", "us", "asia"});
    EXPECT_EQ(caption.text(), "eu");
    // -4 becomes 0, which is already there, so nothing fires. 12 becomes 2, the last index of
    // three options, and accounts for the single event.
    dropdown.setValue(-4);
    EXPECT_EQ(dropdown.value(), 0);
    dropdown.setValue(12);
    EXPECT_EQ(dropdown.value(), 2);
    EXPECT_EQ(caption.text(), "asia");
    EXPECT_EQ(dropdown.shownText(), "asia");
    EXPECT_EQ(fired, 1);

    // The value is 2 when the list shrinks to one entry, whose only valid index is 0.
    dropdown.setOptions({{"only", ""}});
    EXPECT_EQ(dropdown.value(), 0) << "re-clamped to the shorter list";
    EXPECT_EQ(caption.text(), "only");
    dropdown.ClearOptions();
    EXPECT_EQ(dropdown.value(), 0);
    EXPECT_EQ(caption.text(), "");
    EXPECT_EQ(fired, 1) << "replacing and clearing options is silent";
}

TEST(Widgets, SliderWholeNumbersRoundAndClamp) {
    hvtest::TestWorld tw;
    auto& slider = Make<Slider>("fov");
    // The maximum goes first: a new slider ends at 1, so a minimum of 60 would lie above it.
    slider.setMaxValue(90.0f);
    slider.setMinValue(60.0f);
    EXPECT_EQ(slider.value(), 60.0f) << "raising the minimum re-clamps the value";
    slider.setWholeNumbers(true);
    // Rounds to the nearest whole number instead of cutting off: 72.6 gives 73, while 72.4 gives
    // 72.
    slider.setValue(72.6f);
    EXPECT_EQ(slider.value(), 73.0f);
    slider.setValue(72.4f);
    EXPECT_EQ(slider.value(), 72.0f);
    slider.setValue(200.0f);
    EXPECT_EQ(slider.value(), 90.0f);
    EXPECT_FLOAT_EQ(slider.normalizedValue(), 1.0f);
    // Halfway along the range from 60 to 90: 60 + 0.5 * 30 = 75, which needs no rounding.
    slider.setNormalizedValue(0.5f);
    EXPECT_EQ(slider.value(), 75.0f);
    // NaN compares false with every number, so a clamp built on comparisons alone could let it
    // through.
    slider.setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(slider.value(), 75.0f) << "a non-finite value is refused";
    slider.setMaxValue(70.0f);
    EXPECT_EQ(slider.value(), 70.0f) << "lowering the maximum re-clamps the value";
}

TEST(Widgets, ToggleGroupKeepsOneOnAndNotifiesTheOneSwitchedOff) {
    hvtest::TestWorld tw;
    auto& group = Make<ToggleGroup>("channels");
    auto& a = Make<Toggle>("a", &group.transform());
    auto& b = Make<Toggle>("b", &group.transform());
    a.setGroup(&group);
    b.setGroup(&group);
    // Both toggles write to one list, so the order of their events can be checked and not just the
    // number.
    std::vector<std::string> events;
    a.onValueChanged.AddListener([&](bool v) { events.push_back(std::string("a") + (v ? "+" : "-")); });
    b.onValueChanged.AddListener([&](bool v) { events.push_back(std::string("b") + (v ? "+" : "-")); });

    a.setIsOn(true);
    // Switching b on first switches a off, and a reports that before b reports its own change.
    b.setIsOn(true);
    EXPECT_FALSE(a.isOn());
    EXPECT_EQ(events, (std::vector<std::string>{"a+", "a-", "b+"}));
    b.setIsOn(false);  // the only one on, switching off not allowed
    EXPECT_TRUE(b.isOn());
    // Click returns true because the toggle took the click, not because its value changed; the
    // group still keeps b on.
    EXPECT_TRUE(b.Click());
    EXPECT_TRUE(b.isOn());
    a.SetIsOnWithoutNotify(true);
    EXPECT_FALSE(b.isOn()) << "the silent setter switches the others off silently";
    // Still the three events from before: the refused switch-off, the click and the silent setter
    // added none.
    EXPECT_EQ(events.size(), 3u);

    group.setAllowSwitchOff(true);
    a.setIsOn(false);
    EXPECT_FALSE(group.AnyTogglesOn());
}

TEST(Widgets, ButtonClickIsBlockedByANonInteractableCanvasGroupAbove) {
    hvtest::TestWorld tw;
    GameObject& canvas = UIBuilder::CreateCanvas("Canvas");
    GameObject& panel = UIBuilder::CreateElement("Panel", &canvas.transform());
    // The button sits two levels below this group, so the block has to be found by looking up
    // through its ancestors.
    auto& group = panel.AddComponent<CanvasGroup>();
    GameObject& inner = UIBuilder::CreateElement("Inner", &panel.transform());
    auto& button = Make<Button>("Join", &inner.transform());
    int clicks = 0;
    button.onClick.AddListener([&] { ++clicks; });

    EXPECT_TRUE(button.Click());
    group.setInteractable(false);
    EXPECT_FALSE(button.IsInteractable());
    EXPECT_FALSE(button.Click());
    EXPECT_EQ(clicks, 1);

    // Inner lies between the button and the blocking Panel, so the look upward ends here before it
    // reaches Panel's group.
    auto& innerGroup = inner.AddComponent<CanvasGroup>();
    innerGroup.setIgnoreParentGroups(true);
    EXPECT_TRUE(button.Click()) << "a group that ignores its parents shields the button";
    // With the inner group disabled its shield is gone, and Panel's group, still not interactable,
    // counts again.
    innerGroup.setEnabled(false);
    EXPECT_FALSE(button.Click()) << "a disabled group has no effect";
    group.setEnabled(false);
    EXPECT_TRUE(button.Click());
    // The three are the first click, the shielded one and the one made with both groups disabled.
    EXPECT_EQ(clicks, 3);

    // Neither group has a say any more, so what refuses the click from here on is the button's own
    // flag and then the inactive Panel.
    button.setInteractable(false);
    EXPECT_FALSE(button.Click());
    button.setInteractable(true);
    panel.SetActive(false);
    EXPECT_FALSE(button.Click()) << "hidden buttons cannot be clicked";
    EXPECT_EQ(clicks, 3);
}

TEST(Widgets, TextReadsPlainTextAndRunsAndFollowsItsColour) {
    hvtest::TestWorld tw;
    auto& text = Make<Text>("label");
    text.setFontSize(18);
    text.setText("<b>Kills</b>: 3");
    EXPECT_EQ(text.plainText(), "Kills: 3");
    // The bold word and the untagged rest, ": 3". The second run shows the base style, so it
    // carries the component's own font size and colour.
    ASSERT_EQ(text.runs().size(), 2u);
    EXPECT_TRUE(text.runs()[0].bold);
    EXPECT_EQ(text.runs()[1].size, 18.0f);
    // The string stays the same, so runs cached by text alone would still show the old colour
    // here.
    text.setColor(Color::yellow());
    EXPECT_EQ(text.runs()[1].color, Color::yellow());
    // With rich text off the tags are plain characters, which leaves a single run in the base
    // style.
    text.setRichText(false);
    EXPECT_EQ(text.plainText(), "<b>Kills</b>: 3");
    ASSERT_EQ(text.runs().size(), 1u);
    EXPECT_FALSE(text.runs()[0].bold);
}

TEST(Widgets, ImageFillIsClamped) {
    hvtest::TestWorld tw;
    auto& image = Make<Image>("health");
    image.setType(ImageType::Filled);
    // The range is 0 to 1: 1.7 ends at 1, -0.2 at 0, and 0.25 passes through unchanged.
    image.setFillAmount(1.7f);
    EXPECT_EQ(image.fillAmount(), 1.0f);
    image.setFillAmount(-0.2f);
    EXPECT_EQ(image.fillAmount(), 0.0f);
    image.setFillAmount(0.25f);
    EXPECT_EQ(image.fillAmount(), 0.25f);
}
