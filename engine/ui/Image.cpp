/*
 * Gives names to the image enums and guards the fill amount.
 */
#include "engine/ui/Image.h"

#include <cmath>

#include "engine/math/Mathf.h"

namespace engine {

const char* ToString(ImageType type) {
    switch (type) {
    case ImageType::Simple: return "Simple";
    case ImageType::Filled: return "Filled";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "?";
}

const char* ToString(FillMethod method) {
    switch (method) {
    case FillMethod::Horizontal: return "Horizontal";
    case FillMethod::Vertical: return "Vertical";
    case FillMethod::Radial90: return "Radial90";
    case FillMethod::Radial180: return "Radial180";
    case FillMethod::Radial360: return "Radial360";
    }
    return "?";
}

void Image::setFillAmount(float value) {
    // Tested before clamping, which would turn infinity into a full image; the former amount stays
    // instead.
    if (!std::isfinite(value)) return;
    m_fillAmount = Mathf::Clamp01(value);
}

}  // namespace engine
