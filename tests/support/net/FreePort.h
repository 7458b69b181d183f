#pragma once
// Free loopback ports for tests that start real servers. Header-only, so test programs that do not link the
// network fixtures (the windowed client's tests) can use it too.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>

namespace testsupport {

/// A port of socket `type` (SOCK_DGRAM, SOCK_STREAM) nobody uses on 127.0.0.1 right now (bound to port 0, read
/// back, released).
inline std::optional<uint16_t> FreePort(int type) {
    const int fd = ::socket(AF_INET, type, 0);
    if (fd < 0) return std::nullopt;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    std::optional<uint16_t> port;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

inline std::optional<uint16_t> FreeUdpPort() { return FreePort(SOCK_DGRAM); }
inline std::optional<uint16_t> FreeTcpPort() { return FreePort(SOCK_STREAM); }

}  // namespace testsupport
