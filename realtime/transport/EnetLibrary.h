#pragma once

namespace realtime {

/// Holds the UDP library initialised while it lives. Each ENet transport owns one, so the library is set up
/// before the first transport and may be torn down after the last, without any process-wide flag of ours:
/// the library's initialise/deinitialise pairs nest (no state on POSIX; reference-counted socket start-up on
/// Windows), so balanced pairs from independent owners are safe.
class EnetLibraryGuard {
public:
    EnetLibraryGuard();
    ~EnetLibraryGuard();
    EnetLibraryGuard(const EnetLibraryGuard&) = delete;
    EnetLibraryGuard& operator=(const EnetLibraryGuard&) = delete;

    /// False when initialisation failed (nothing of the library may be used then).
    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
};

}  // namespace realtime
