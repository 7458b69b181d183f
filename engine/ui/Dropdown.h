#pragma once
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/ui/Event.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine {

/// A list of options of which one is shown and selected.
class Dropdown final : public Selectable {
public:
    struct OptionData {
        std::string text;
        std::string image;  // sprite name, may be empty
    };

    const std::vector<OptionData>& options() const { return m_options; }
    /// Replaces the options; the value is re-clamped silently and the caption refreshed.
    void setOptions(std::vector<OptionData> options);
    void AddOptions(const std::vector<OptionData>& options);
    void AddOptions(const std::vector<std::string>& texts);
    /// Removes every option; the value goes to 0 silently.
    void ClearOptions();

    /// Index of the selected option; 0 when there are none.
    int value() const { return m_value; }
    /// Clamps to the options; onValueChanged fires once, and only when the index changed.
    void setValue(int index) { Set(index, true); }
    void SetValueWithoutNotify(int index) { Set(index, false); }
    Event<int> onValueChanged;

    /// Label (and image) showing the selected option, kept up to date by RefreshShownValue.
    Text* captionText() const { return m_captionText.get(); }
    void setCaptionText(Text* text) {
        m_captionText = text;
        RefreshShownValue();
    }
    Image* captionImage() const { return m_captionImage.get(); }
    void setCaptionImage(Image* image) {
        m_captionImage = image;
        RefreshShownValue();
    }
    /// The selected option's text ("" when there are none).
    std::string shownText() const;
    /// Writes the selected option to the caption widgets.
    void RefreshShownValue();

    /// A user's pick: setValue when interactable; true when taken.
    bool Choose(int index);
    /// Index of the first option with this text, or -1.
    int FindOption(const std::string& text) const;

private:
    void Set(int index, bool notify);
    int Clamp(int index) const;

    std::vector<OptionData> m_options;
    int m_value = 0;
    Ref<Text> m_captionText;
    Ref<Image> m_captionImage;
};

}  // namespace engine
