/*
 * Compares what a number of clients needs with this process's open-file limit and the system's
 * local port range; an empty text means no obstacle was found, anything else explains the
 * shortage.
 */
#include "bench/load/MachineLimits.h"

#include <sys/resource.h>

#include <fstream>
#include <sstream>

#include <fmt/format.h>

namespace hvload {

int FilesNeeded(int clients) { return clients + 64; }

std::string EnsureFileLimit(int clients) {
    const rlim_t needed = static_cast<rlim_t>(FilesNeeded(clients));
    rlimit limit{};
    // A limit that cannot be read does not stop the run. For 2000 clients needed is 2064.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= needed) return {};
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed)
        return fmt::format("{} clients need {} open files but the hard limit is {} (ulimit -Hn)", clients, needed,
                           static_cast<unsigned long long>(limit.rlim_max));
    // A process may raise its soft limit up to the hard one without privileges, and children
    // forked later inherit it.
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        limit.rlim_cur = needed;  // an unlimited hard limit may still be refused as the soft one
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return fmt::format("{} clients need {} open files; raising the limit failed", clients, needed);
    }
    return {};
}

std::optional<int> PortRangeSize(std::string_view text) {
    std::istringstream fields{std::string(text)};
    long first = 0, last = 0;
    if (!(fields >> first >> last) || first < 1 || last > 65535 || last < first) return std::nullopt;
    // Both ends belong to the range: "32768 60999" gives 28232 ports.
    return static_cast<int>(last - first + 1);
}

std::string CheckLocalPorts(int clients) {
    std::ifstream file("/proc/sys/net/ipv4/ip_local_port_range");
    std::string text;
    if (!std::getline(file, text)) return {};
    const std::optional<int> ports = PortRangeSize(text);
    if (!ports || *ports >= clients + 2) return {};  // the clients and the server's two ports
    return fmt::format("{} clients need {} local ports but ip_local_port_range ({}) holds {}", clients, clients + 2,
                       text, *ports);
}

}  // namespace hvload
