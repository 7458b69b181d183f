/*
 * Runs one server program as a child on loopback ports chosen here, and reads CPU times for it and
 * for this process. Start picks two ports, forks and executes the program, then polls until both
 * ports are bound, the child has ended or time runs out. Every wait for the child goes through
 * Reap, which also forgets the process id, so Start, Stop and the CPU reading agree on whether
 * there is a child.
 */
#include "bench/load/ServerProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <fmt/format.h>

namespace hvload {
namespace {

using Clock = std::chrono::steady_clock;

/// Two distinct free UDP ports on 127.0.0.1: both sockets are held open together so they differ, then
/// closed for the child to take. Another process could grab one in between; the readiness wait notices.
bool PickFreeUdpPorts(uint16_t& first, uint16_t& second, std::string& problem) {
    // -1 marks a socket that was not opened, so the clean-up closes just the opened ones, also
    // when the loop ends early.
    std::array<int, 2> sockets{-1, -1};
    std::array<uint16_t, 2> ports{0, 0};
    bool ok = true;
    for (size_t i = 0; i < sockets.size() && ok; ++i) {
        sockets[i] = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        // The steps run in order and stop at the first failure. The message is built inside the
        // loop, before close could change errno.
        ok = sockets[i] >= 0 && ::bind(sockets[i], reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
             ::getsockname(sockets[i], reinterpret_cast<sockaddr*>(&address), &length) == 0;
        if (ok)
            ports[i] = ntohs(address.sin_port);
        else
            problem = fmt::format("cannot pick a free UDP port on 127.0.0.1: {}", std::strerror(errno));
    }
    for (int s : sockets)
        if (s >= 0) ::close(s);
    // Written on failure too, where a port that was not obtained is 0.
    first = ports[0];
    second = ports[1];
    return ok;
}

/// True when a UDP socket is bound to this local port (any address), from /proc/net/udp. Reading the table
/// never takes the port, so it cannot race the child's bind.
bool UdpPortBound(uint16_t port) {
    // If the table cannot be opened no line is read and the port counts as unbound, so Start keeps
    // waiting until its deadline.
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);  // header
    while (std::getline(table, line)) {
        // "  sl  local_address rem_address ...": local_address is HEXIP:HEXPORT.
        std::istringstream fields(line);
        std::string slot, local;
        if (!(fields >> slot >> local)) continue;
        const size_t colon = local.find(':');
        if (colon == std::string::npos) continue;
        // The port is hexadecimal: a local field ending in ":13BF" means 5055.
        if (std::strtoul(local.c_str() + colon + 1, nullptr, 16) == port) return true;
    }
    return false;
}

// Worded to follow a subject, as in "the server exited with code 1 before it listened".
std::string DescribeStatus(int status) {
    if (WIFEXITED(status)) return fmt::format("exited with code {}", WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return fmt::format("ended by signal {} ({})", WTERMSIG(status), strsignal(WTERMSIG(status)));
    return "ended";
}

}  // namespace

std::string ServerProcess::Start(const ServerLaunch& launch) {
    if (isRunning()) return "the server is already running";
    if (::access(launch.binary.c_str(), X_OK) != 0)
        return fmt::format("cannot run the server program '{}': {} (build the hv-server target, or give "
                           "--server-binary or --server HOST:PORT)",
                           launch.binary, std::strerror(errno));
    std::string problem;
    // Must come before the arguments are built: they hold both ports, and address() reads m_port.
    if (!PickFreeUdpPorts(m_port, m_chatPort, problem)) return problem;

    // Everything the child needs is prepared before fork: after it only async-signal-safe calls are made.
    std::vector<std::string> args{launch.binary,
                                  "--bind",
                                  "127.0.0.1",
                                  "--port",
                                  std::to_string(m_port),
                                  "--chat-port",
                                  std::to_string(m_chatPort),
                                  "--max-rooms",
                                  std::to_string(launch.maxRooms),
                                  "--max-players",
                                  std::to_string(launch.maxPlayers),
                                  "--log-level",
                                  launch.logLevel,
                                  "--poll-tick-us",
                                  std::to_string(launch.pollTickMicros)};
    if (!launch.directoryUrl.empty()) {
        for (const std::string& arg :
             {std::string("--directory"), launch.directoryUrl, std::string("--public-address"), address(),
              std::string("--role"), launch.role, std::string("--cluster-secret-file"), launch.secretFile,
              std::string("--directory-ttl-ms"), std::to_string(launch.directoryTtlMs)})
            args.push_back(arg);
    }
    // execv needs a null-terminated array of pointers. They lead into args, which must not grow or
    // change from here on.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();

    // The child shares this process's output streams, so text still buffered is written now to
    // appear ahead of the child's.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return fmt::format("cannot start the server: fork failed: {}", std::strerror(errno));
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(126);  // the parent died before the line above took effect
        // Gives the server an empty standard input, so it does not read from hv-load's terminal.
        const int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
        ::execv(argv[0], argv.data());
        // Reached only when execv fails. write is async-signal-safe where stdio is not, and the -1
        // leaves out the terminating zero.
        const char message[] = "hv-load: cannot exec the server program\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof(message) - 1);
        ::_exit(127);
    }
    // From here Reap and Stop act on this child.
    m_pid = pid;

    // The chat port is bound after the room port, and polling starts right after both.
    const auto deadline = Clock::now() + std::chrono::duration<double>(launch.readyTimeoutSeconds);
    while (Clock::now() < deadline) {
        std::string how;
        // Checked before the ports, so a child that dies early is reported at once: a failed execv
        // shows up as "exited with code 127".
        if (Reap(false, how)) return fmt::format("the server {} before it listened", how);
        if (UdpPortBound(m_port) && UdpPortBound(m_chatPort)) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Ends and reaps the late child, so a failed Start leaves no process behind. Its ending is
    // dropped in favour of the time-out message.
    Stop();
    return fmt::format("the server did not listen on 127.0.0.1:{} within {} s", m_port, launch.readyTimeoutSeconds);
}

std::string ServerProcess::Stop() {
    if (!isRunning()) return "not running";
    std::string how;
    // A child that has already ended is collected without a signal, and its own ending is
    // reported.
    if (Reap(false, how)) return how;
    ::kill(m_pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
        if (Reap(false, how)) return how;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(m_pid, SIGKILL);
    // SIGKILL cannot be caught or ignored, so this wait may block; it also clears the zombie
    // entry.
    Reap(true, how);
    return how + " (killed: it did not stop within 5 s of SIGTERM)";
}

// Collects the child if it has ended, or blocks until it does when wait is true. waitpid gives 0
// while the child runs, its id once it has ended and -1 on an error, which counts as lost. In the
// last two cases m_pid is cleared, because the kernel may give the id to another process that a
// later kill would hit.
bool ServerProcess::Reap(bool wait, std::string& how) {
    int status = 0;
    const pid_t done = ::waitpid(m_pid, &status, wait ? 0 : WNOHANG);
    if (done == 0) return false;
    how = done == m_pid ? DescribeStatus(status) : fmt::format("was lost ({})", std::strerror(errno));
    m_pid = -1;
    return true;
}

std::string ServerProcess::address() const { return fmt::format("127.0.0.1:{}", m_port); }

std::optional<double> ServerProcess::CpuSeconds() const {
    if (!isRunning()) return std::nullopt;
    return ProcessCpuSeconds(m_pid);
}

// Adds user and system time of the whole process, all its threads included. It gives nullopt when
// the entry is gone or cannot be parsed.
std::optional<double> ProcessCpuSeconds(pid_t pid) {
    std::ifstream file(fmt::format("/proc/{}/stat", pid));
    std::string text;
    if (!std::getline(file, text)) return std::nullopt;
    // "pid (comm) state ppid ...": comm may hold spaces and parentheses, so fields count from the last ')'.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(close + 1));
    std::vector<std::string> tokens;
    for (std::string token; fields >> token;) tokens.push_back(token);
    // tokens[0] is field 3 (state); utime is field 14 and stime field 15, in clock ticks.
    if (tokens.size() < 13) return std::nullopt;
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0) return std::nullopt;
    // Field n sits at index n - 3, hence 11 and 12. With 100 ticks per second, 250 and 50 ticks
    // make 3.0 seconds.
    const double ticks = std::strtod(tokens[11].c_str(), nullptr) + std::strtod(tokens[12].c_str(), nullptr);
    return ticks / static_cast<double>(ticksPerSecond);
}

// RUSAGE_SELF covers this process's threads, finished ones included, but not its children, so a
// server started here is not counted. The value grows from process start; callers subtract two
// readings.
double OwnCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace hvload
