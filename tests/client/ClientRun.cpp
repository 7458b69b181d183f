#include "tests/client/ClientRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

namespace clienttest {

namespace {

std::filesystem::path WorkFolder() {
    const std::filesystem::path dir =
            std::filesystem::path(HV_BINARY_DIR) / "tests" / "client" / "work" / std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    return dir;
}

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
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (pid < 0 || number.empty()) {
        m_problem = "Xvfb did not start: the client tests are skipped";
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

ClientResult RunClient(const VirtualDisplay& display, std::vector<std::string> args, int frames,
                       const std::string& script) {
    const std::filesystem::path dir = WorkFolder();
    const std::string tag = std::to_string(
            std::hash<std::string>{}(std::to_string(frames) + script + (args.empty() ? "" : args.front())));
    const std::filesystem::path png = dir / ("shot-" + tag + ".png"), report = dir / ("report-" + tag + ".json"),
                                log = dir / ("log-" + tag + ".txt"), scriptFile = dir / ("script-" + tag + ".txt");
    std::vector<std::string> argv = {HV_CLIENT_BINARY, "--windowed", "--size", "640x360", "--report", report.string()};
    if (frames > 0) {
        argv.insert(argv.end(), {"--frames", std::to_string(frames), "--screenshot", png.string()});
    }
    if (!script.empty()) {
        std::ofstream(scriptFile) << script;
        argv.insert(argv.end(), {"--script", scriptFile.string()});
    }
    argv.insert(argv.end(), args.begin(), args.end());

    ClientResult result;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::setenv("DISPLAY", display.name().c_str(), 1);
        ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("HV_ASSETS", (std::string(HV_SOURCE_DIR) + "/assets").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (std::filesystem::path(HV_BINARY_DIR) / "tests" / "client" / "cache").c_str(), 1);
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream logIn(log);
    result.output.assign(std::istreambuf_iterator<char>(logIn), {});
    std::ifstream reportIn(report);
    if (reportIn) result.report = nlohmann::json::parse(reportIn, nullptr, false);
    int channels = 0;
    if (unsigned char* data = stbi_load(png.c_str(), &result.picture.width, &result.picture.height, &channels, 3)) {
        result.picture.rgb.assign(data, data + static_cast<size_t>(result.picture.width) * result.picture.height * 3);
        stbi_image_free(data);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return result;
}

}  // namespace clienttest
