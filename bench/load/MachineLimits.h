#pragma once
// The machine's limits a large run meets: open files (one UDP socket per client) and local ports.
#include <optional>
#include <string>
#include <string_view>

namespace hvload {

/// Open files a run of this many clients needs: one UDP socket each, plus the standard streams, logs and
/// /proc reads.
int FilesNeeded(int clients);

/// Raises the soft open-file limit to the hard one when it is below what the clients need. Empty when there
/// are enough, else why not.
std::string EnsureFileLimit(int clients);

/// Ports in the text of /proc/sys/net/ipv4/ip_local_port_range ("first last"); nullopt when unreadable.
std::optional<int> PortRangeSize(std::string_view text);

/// Empty when the machine's local port range holds a port for every client (each binds an ephemeral one),
/// else why not. A range that cannot be read is not held against the run.
std::string CheckLocalPorts(int clients);

}  // namespace hvload
