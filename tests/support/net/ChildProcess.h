#pragma once
// A program a test starts (a server, a directory), killed for good when the handle goes and also when the
// test process itself dies without running destructors (an aborting sanitizer report, a crash): a server left
// running would keep the test's output pipe open and stall the test runner until its time-out.
#include <string>
#include <vector>

#include <sys/types.h>

namespace testsupport {

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { Kill(); }

    /// Runs `binary` with `args`; false when it could not be started.
    bool Start(const std::string& binary, const std::vector<std::string>& args);
    /// SIGKILL and reap (nothing when not running).
    void Kill();
    bool Signal(int signal) const;
    /// True while it runs; reaps it once it has exited (then exitStatus() is its wait status).
    bool running();
    bool Exited() { return m_started && !running(); }
    int exitStatus() const { return m_status; }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    bool m_started = false;
    int m_status = 0;
};

}  // namespace testsupport
