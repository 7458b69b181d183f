/*
 * Runs the programs a client test needs as child processes and collects what they leave behind.
 * VirtualDisplay starts Xvfb, ClientProcess starts the client on that display with its own log,
 * report, script and screenshot files, and Finish waits for the client and reads those files into
 * a ClientResult. RoomServerProcess starts a server on loopback. The destructors stop and reap
 * children that still run, so a display must outlive the clients that use it.
 */
#include "tests/client/ClientRun.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

#include "tests/support/net/FreePort.h"

namespace clienttest {

namespace {

// The process id in the path keeps test programs that run in parallel out of each other's files.
// An existing folder is no error, and one that Finish removed is made again for the next client.
std::filesystem::path WorkFolder() {
    const std::filesystem::path dir =
            std::filesystem::path(HV_BINARY_DIR) / "tests" / "client" / "work" / std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    return dir;
}

// Asked before the fork, so that a missing program gives a clear message. An unset PATH reads as
// an empty list and gives false.
bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (::access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0) return true;
    return false;
}

}  // namespace

int Picture::DistinctColours() const {
    std::set<int> seen;
    // Keeps the upper four bits of each channel, so slight differences in shade count as one
    // colour: (255, 128, 7) becomes 0xF80. Writing the bound as i + 2 avoids a subtraction that
    // would wrap for an empty picture.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        seen.insert((rgb[i] >> 4) << 8 | (rgb[i + 1] >> 4) << 4 | (rgb[i + 2] >> 4));
    return static_cast<int>(seen.size());
}

VirtualDisplay::VirtualDisplay() {
    if (!OnPath("Xvfb")) {
        m_problem = "Xvfb is not installed (scripts/install-deps.sh installs xvfb): the client tests are skipped";
        return;
    }
    int fds[2];
    // Xvfb chooses a free display by itself and writes the number to this pipe when it is ready,
    // so reading it also waits for the start.
    if (::pipe(fds) != 0) {
        m_problem = "no pipe for Xvfb";
        return;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // The write end stays open across exec because pipe() does not set close-on-exec, so Xvfb
        // can be given its number.
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                 "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent must have closed its write end by now. Otherwise the read below would block for
    // good if Xvfb died without writing, instead of seeing the end of the file.
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (pid < 0 || number.empty()) {
        m_problem = "Xvfb did not start: the client tests are skipped";
        // Reaped here because m_pid is set only on success, further down.
        if (pid > 0) ::waitpid(pid, nullptr, 0);
        return;
    }
    m_pid = pid;
    m_display = std::stoi(number);
}

VirtualDisplay::~VirtualDisplay() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}

ClientProcess::ClientProcess(const VirtualDisplay& display, std::vector<std::string> args, int frames,
                             const std::string& script) {
    const std::filesystem::path dir = WorkFolder();
    // Runs started side by side (or one after another) write files of their own.
    const auto started = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string tag = std::to_string(std::hash<std::string>{}(
            std::to_string(frames) + script + (args.empty() ? "" : args.front()) + std::to_string(started)));
    m_png = (dir / ("shot-" + tag + ".png")).string();
    m_report = (dir / ("report-" + tag + ".json")).string();
    m_log = (dir / ("log-" + tag + ".txt")).string();
    m_script = (dir / ("script-" + tag + ".txt")).string();
    const std::filesystem::path scriptFile = m_script;
    std::vector<std::string> argv = {HV_CLIENT_BINARY, "--windowed", "--report", m_report};
    // The default size is added only if the caller gave none, so the option is not passed twice.
    if (std::find(args.begin(), args.end(), "--size") == args.end()) argv.insert(argv.end(), {"--size", "640x360"});
    // Without a frame count no screenshot is requested, and Finish then finds no picture to load.
    if (frames > 0) {
        argv.insert(argv.end(), {"--frames", std::to_string(frames), "--screenshot", m_png});
    }
    if (!script.empty()) {
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before the client starts.
        std::ofstream(scriptFile) << script;
        argv.insert(argv.end(), {"--script", scriptFile.string()});
    }
    argv.insert(argv.end(), args.begin(), args.end());

    m_pid = ::fork();
    if (m_pid == 0) {
        // From here to execv only the child runs, so the test's own environment stays as it was.
        // Software rendering and the dummy audio driver remove the need for a graphics card or
        // sound device.
        const int out = ::open(m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::setenv("DISPLAY", display.name().c_str(), 1);
        ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("HV_ASSETS", (std::string(HV_SOURCE_DIR) + "/assets").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (std::filesystem::path(HV_BINARY_DIR) / "tests" / "client" / "cache").c_str(), 1);
        // execv wants writable pointers and a null at the end. They point into the strings of
        // argv, which must not change before the call.
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
}

// Kills the client only if Finish was not called, since Finish clears m_pid.
ClientProcess::~ClientProcess() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

// Blocks until the client exits, because its files are complete only then. Call it once: the files
// are deleted at the end.
ClientResult ClientProcess::Finish() {
    ClientResult result;
    int status = 0;
    if (m_pid > 0) ::waitpid(m_pid, &status, 0);
    // The system may reuse a reaped pid, so the destructor must not signal it any more.
    m_pid = -1;
    // Follows the shell's convention: death by signal 11 gives 128 + 11 = 139. An exit code of 127
    // is what the child returns when execv fails.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream logIn(m_log);
    result.output.assign(std::istreambuf_iterator<char>(logIn), {});
    std::ifstream reportIn(m_report);
    // The last argument turns exceptions off, so a broken report becomes a discarded value and
    // does not throw.
    if (reportIn) result.report = nlohmann::json::parse(reportIn, nullptr, false);
    int channels = 0;
    // The 3 asks for RGB whatever the file holds, which is why the buffer is width x height x 3
    // bytes. A missing screenshot gives null and leaves rgb unfilled.
    if (unsigned char* data = stbi_load(m_png.c_str(), &result.picture.width, &result.picture.height, &channels, 3)) {
        result.picture.rgb.assign(data, data + static_cast<size_t>(result.picture.width) * result.picture.height * 3);
        stbi_image_free(data);
    }
    std::error_code ignored;
    for (const std::string& file : {m_png, m_report, m_log, m_script}) std::filesystem::remove(file, ignored);
    // Removal fails while the folder still holds files, for instance those of another running
    // client, and that error is dropped on purpose.
    std::filesystem::remove(std::filesystem::path(m_log).parent_path(), ignored);  // the folder, once empty
    return result;
}

ClientResult RunClient(const VirtualDisplay& display, std::vector<std::string> args, int frames,
                       const std::string& script) {
    ClientProcess client(display, std::move(args), frames, script);
    return client.Finish();
}

RoomServerProcess::RoomServerProcess() {
    const std::optional<uint16_t> port = testsupport::FreeUdpPort(), chat = testsupport::FreeUdpPort();
    // Both ports are needed and must differ. Otherwise no server is started and m_port keeps its
    // initial value.
    if (!port || !chat || *port == *chat) return;
    m_port = *port;
    const std::string binary = HV_SERVER_BINARY;
    std::vector<std::string> args = {
            binary,        "--bind", "127.0.0.1", "--port", std::to_string(*port), "--chat-port", std::to_string(*chat),
            "--log-level", "warn"};
    // The constructor returns without waiting for the server to listen, so a client started at
    // once may be there first.
    m_pid = ::fork();
    if (m_pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<char*> raw;
        for (std::string& a : args) raw.push_back(a.data());
        raw.push_back(nullptr);
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
}

// SIGTERM gives the server the chance to shut down by itself, and the wait lasts until it has.
RoomServerProcess::~RoomServerProcess() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}

}  // namespace clienttest
