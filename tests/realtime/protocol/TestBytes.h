#pragma once
// Hand-built msgpack for malformed-frame tests.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <msgpack.hpp>

namespace realtime::testing {

using Packer = msgpack::packer<msgpack::sbuffer>;

/// Bytes written by `build` with a msgpack packer.
inline std::vector<uint8_t> Pack(const std::function<void(Packer&)>& build) {
    msgpack::sbuffer buffer;
    Packer pk(buffer);
    build(pk);
    const auto* p = reinterpret_cast<const uint8_t*>(buffer.data());
    return std::vector<uint8_t>(p, p + buffer.size());
}

inline void PackText(Packer& pk, const std::string& s) {
    pk.pack_str(static_cast<uint32_t>(s.size()));
    pk.pack_str_body(s.data(), static_cast<uint32_t>(s.size()));
}

}  // namespace realtime::testing
