#pragma once

namespace game {

/// The small dip of the view after a landing: the offset rises to BobAmount over BobDuration, then falls back
/// to 0 over another BobDuration, advanced once per physics step. The camera height subtracts Offset().
class LerpControlledBob {
public:
    float BobDuration = 0.15f;  // s, each half of the dip
    float BobAmount = 0.1f;     // m, depth of the dip

    /// Starts the dip from 0 (a dip under way starts over).
    void DoBobCycle();
    /// Advances a running dip by one physics step of `step` seconds.
    void FixedStep(float step);
    /// The current depth, m (0 at rest).
    float Offset() const { return m_Offset; }
    bool isRunning() const { return m_Running; }

private:
    float m_Offset = 0.0f;
    float m_Elapsed = 0.0f;
    bool m_Running = false;
};

}  // namespace game
