/*
 * Starts a program with fork and exec and tracks it by m_pid, which is positive only while a child
 * is still to be reaped. Kill and running() both reap, store the wait status and reset m_pid to
 * -1, so no later signal can reach a reused pid.
 */
#include "tests/support/net/ChildProcess.h"

#include <csignal>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

bool ChildProcess::Start(const std::string& binary, const std::vector<std::string>& args) {
    Kill();
    std::vector<std::string> all{binary};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of `all`, which must stay unchanged until the exec.
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // Dies with the test process; the check covers a parent that went before the request took hold.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Only the fork is known to have worked; a failed exec shows later as exit code 127.
    m_pid = pid;
    m_started = true;
    m_status = 0;
    return true;
}

void ChildProcess::Kill() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, &m_status, 0);
    m_pid = -1;
}

bool ChildProcess::Signal(int signal) const { return m_pid > 0 && ::kill(m_pid, signal) == 0; }

bool ChildProcess::running() {
    if (m_pid <= 0) return false;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_status = status;
        m_pid = -1;
    }
    return m_pid > 0;
}

}  // namespace testsupport
