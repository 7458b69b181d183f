/*
 * Parses and prints "host:port" text without any name look-up. Each failure goes through Bad,
 * which quotes a shortened, printable form of the input.
 */
#include "realtime/transport/HostPort.h"

#include <fmt/format.h>

namespace realtime {
namespace {

constexpr size_t MaxHostLength = 253;
constexpr size_t MaxQuotedLength = 64;  // of the caller's text inside an error message

bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

// The caller's text, shortened and with anything unprintable replaced, for error messages.
std::string Quote(std::string_view text) {
    std::string out;
    // Bytes outside ASCII fail this test whether char is signed or not, so each becomes one '?'.
    for (char c : text.substr(0, MaxQuotedLength)) out.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    if (text.size() > MaxQuotedLength) out += "...";
    return "'" + out + "'";
}

Result<HostPort> Bad(std::string_view text, const char* why) {
    return Result<HostPort>::Fail(ErrorCode::InvalidArgument, fmt::format("address {}: {}", Quote(text), why));
}

}  // namespace

std::string HostPort::ToString() const { return fmt::format("{}:{}", host, port); }

Result<HostPort> ParseHostPort(std::string_view text) {
    // "a:b:80" splits into "a:b" and "80", and the host check then rejects the remaining ':'.
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return Bad(text, "expected host:port");
    const std::string_view host = text.substr(0, colon);
    const std::string_view port = text.substr(colon + 1);
    if (host.size() > MaxHostLength) return Bad(text, "host name too long");
    if (host != "*")
        for (char c : host)
            if (!IsHostChar(c)) return Bad(text, "host has a character outside letters, digits, '.', '-', '_'");
    // Five digits keep the value at 99999 or less, so the sum below cannot overflow.
    if (port.empty() || port.size() > 5) return Bad(text, "port must be 1 to 5 digits");
    uint32_t value = 0;
    for (char c : port) {
        if (c < '0' || c > '9') return Bad(text, "port must be decimal digits");
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value > 65535) return Bad(text, "port above 65535");
    // Leading zeros are accepted: "host:00080" gives port 80, and ToString then prints "host:80".
    return HostPort{std::string(host), static_cast<uint16_t>(value)};
}

}  // namespace realtime
