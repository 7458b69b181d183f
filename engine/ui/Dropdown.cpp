/*
 * Keeps a selected index in step with an option list and mirrors the selection into optional
 * caption widgets. Both setters go through Set, which clamps, refreshes the caption and then may
 * notify. The index is 0 for an empty list and otherwise valid, which lets the readers index
 * without a check.
 */
#include "engine/ui/Dropdown.h"

#include "engine/math/Mathf.h"

namespace engine {

int Dropdown::Clamp(int index) const {
    if (m_options.empty()) return 0;
    return Mathf::Clamp(index, 0, static_cast<int>(m_options.size()) - 1);
}

void Dropdown::Set(int index, bool notify) {
    const int v = Clamp(index);
    // Compared after clamping: with three options and index 2 selected, a request for 9 becomes 2
    // and fires nothing.
    if (v == m_value) {
        RefreshShownValue();
        return;
    }
    m_value = v;
    // Refreshed before notifying, so listeners find the caption already up to date.
    RefreshShownValue();
    if (notify) onValueChanged.Invoke(m_value);
}

void Dropdown::setOptions(std::vector<OptionData> options) {
    m_options = std::move(options);
    // A selection of 4 becomes 1 when only two options remain.
    m_value = Clamp(m_value);
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<OptionData>& options) {
    m_options.insert(m_options.end(), options.begin(), options.end());
    // Appending keeps the index valid, but the first option added to an empty list becomes the
    // shown one.
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) m_options.push_back(OptionData{t, {}});
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    m_options.clear();
    m_value = 0;
    RefreshShownValue();
}

std::string Dropdown::shownText() const {
    if (m_options.empty()) return {};
    return m_options[static_cast<size_t>(m_value)].text;
}

void Dropdown::RefreshShownValue() {
    const OptionData* shown = m_options.empty() ? nullptr : &m_options[static_cast<size_t>(m_value)];
    if (Text* caption = m_captionText.get()) caption->setText(shown ? shown->text : std::string());
    if (Image* image = m_captionImage.get()) {
        image->setSprite(shown ? shown->image : std::string());
        // Disabled when there is no sprite name to show.
        image->setEnabled(shown && !shown->image.empty());
    }
}

bool Dropdown::Choose(int index) {
    if (!IsInteractable()) return false;
    setValue(index);
    return true;
}

int Dropdown::FindOption(const std::string& text) const {
    for (size_t i = 0; i < m_options.size(); ++i)
        if (m_options[i].text == text) return static_cast<int>(i);
    return -1;
}

}  // namespace engine
