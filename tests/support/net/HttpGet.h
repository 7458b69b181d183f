#pragma once
// A plain HTTP/1.0 GET on loopback, for tests of the servers' HTTP endpoints (the metrics page).
#include <cstdint>
#include <string>

namespace testsupport {

/// One GET of `path` on 127.0.0.1:port; the whole answer (headers and body), empty when the connection failed.
std::string HttpGet(uint16_t port, const std::string& path);

/// The body of an HTTP answer; empty when it has no end of headers.
std::string HttpBody(const std::string& answer);

}  // namespace testsupport
