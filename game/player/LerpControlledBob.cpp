/*
 * Computes a triangular dip from elapsed time, once DoBobCycle has started it.
 */
#include "game/player/LerpControlledBob.h"

#include <algorithm>

namespace game {

void LerpControlledBob::DoBobCycle() {
    m_Running = true;
    m_Elapsed = 0.0f;
    m_Offset = 0.0f;
}

void LerpControlledBob::FixedStep(float step) {
    if (!m_Running) return;
    m_Elapsed += step;
    // Prevents division by zero.
    const float duration = std::max(BobDuration, 1e-4f);
    if (m_Elapsed < duration) {
        m_Offset = BobAmount * m_Elapsed / duration;
    } else if (m_Elapsed < 2.0f * duration) {
        // With the defaults, 0.2 s gives 0.1 * (0.3 - 0.2) / 0.15 = 0.067 m.
        m_Offset = BobAmount * (2.0f * duration - m_Elapsed) / duration;
    } else {
        m_Offset = 0.0f;
        m_Running = false;
    }
}

}  // namespace game
