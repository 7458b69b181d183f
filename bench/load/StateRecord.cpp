/*
 * Builds the two payloads of the load and reads the send time back out of them. Both are a
 * ValueArray with the send time as the second item, and each reader accepts only the item count
 * its builder writes, so a builder and its reader must change together.
 */
#include "bench/load/StateRecord.h"

#include <chrono>
#include <cmath>

namespace hvload {

using namespace realtime;

Value StateContent(int32_t sequence, double sentAt, double phase) {
    const float angle = static_cast<float>(phase);
    const Vector3 position{10.0f * std::cos(angle), 1.0f, 10.0f * std::sin(angle)};
    // A turn about y by an angle is stored as the sine and cosine of half of it. Phase 0 gives
    // position (10, 1, 0) and no rotation.
    const Quaternion rotation{0.0f, std::sin(angle / 2.0f), 0.0f, std::cos(angle / 2.0f)};
    return Value(ValueArray{Value(sequence), Value(sentAt), Value(position), Value(rotation), Value(uint8_t{1})});
}

std::optional<double> StateSentAt(const Value& content) {
    const auto* items = content.TryGet<ValueArray>();
    if (!items || items->size() != 5) return std::nullopt;
    const auto& v = *items;
    if (!v[0].is<int32_t>() || !v[1].is<double>() || !v[2].is<Vector3>() || !v[3].is<Quaternion>() ||
        !v[4].is<uint8_t>())
        return std::nullopt;
    return *v[1].TryGet<double>();
}

Value ProbeContent(int32_t sequence, double sentAt) { return Value(ValueArray{Value(sequence), Value(sentAt)}); }

std::optional<double> ProbeSentAt(const Value& content) {
    const auto* items = content.TryGet<ValueArray>();
    if (!items || items->size() != 2 || !(*items)[1].is<double>()) return std::nullopt;
    return *(*items)[1].TryGet<double>();
}

double MonotonicNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace hvload
