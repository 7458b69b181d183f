#pragma once
// Runs hv-client on a private Xvfb display and reads back what it wrote: the PNG and the JSON report.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace clienttest {

/// An Xvfb server on a free display number, stopped when this goes.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    bool ok() const { return m_display >= 0; }
    /// Why no server could be started.
    const std::string& problem() const { return m_problem; }
    std::string name() const { return ":" + std::to_string(m_display); }

private:
    int m_display = -1;
    int m_pid = -1;
    std::string m_problem;
};

/// An RGB image, rows top-down.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    /// Distinct colours (quantised to 4 bits a channel).
    int DistinctColours() const;
};

struct ClientResult {
    int exitCode = -1;
    Picture picture;
    nlohmann::json report;
    std::string output;  // stderr and stdout
};

/// hv-client running on the display (see RunClient for the arguments); killed if not finished.
class ClientProcess {
public:
    ClientProcess(const VirtualDisplay& display, std::vector<std::string> args, int frames,
                  const std::string& script = {});
    ~ClientProcess();
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;
    /// Waits for the exit and reads back what the run wrote.
    ClientResult Finish();

private:
    int m_pid = -1;
    std::string m_png, m_report, m_log, m_script;
};

/// hv-server on free loopback ports, stopped when this goes.
class RoomServerProcess {
public:
    RoomServerProcess();
    ~RoomServerProcess();
    RoomServerProcess(const RoomServerProcess&) = delete;
    RoomServerProcess& operator=(const RoomServerProcess&) = delete;
    bool ok() const { return m_pid > 0; }
    /// HOST:PORT of the room service.
    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    int m_pid = -1;
    uint16_t m_port = 0;
};

/// Runs hv-client with `args` (plus a window of 640x360 unless they give --size, the report and, when `frames` > 0, the
/// screenshot) on the display; `script` (if any) is written to a file and passed with --script.
ClientResult RunClient(const VirtualDisplay& display, std::vector<std::string> args, int frames,
                       const std::string& script = {});

}  // namespace clienttest
