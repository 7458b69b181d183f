#pragma once
// The event contents of the scene layer, one struct each with one field list. Every payload is written with
// EncodePayload (PayloadWriter.h) and read with DecodePayload (PayloadReader.h), so the keys are written
// once; docs/protocol.md documents each table and a test holds them equal.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "realtime/protocol/Value.h"
#include "realtime/scene/NetworkTypes.h"
#include "realtime/scene/PayloadChecks.h"

namespace realtime {

inline constexpr int32_t MaxViewId = std::numeric_limits<int32_t>::max();
/// Keys the room-cache removals filter on (RaiseEventOptions::filter.contentMatch).
struct PayloadKeys {
    static constexpr const char* View = "v";              // RemoteCall, Instantiation, Destroy
    static constexpr const char* InstantiationKey = "k";  // Destroy of a view below an instantiation's root
};
/// Longest method or template name, bytes.
inline constexpr size_t MaxPayloadNameBytes = 256;

/// A remote call (event NetworkEventCodes::RemoteCall).
struct RemoteCallPayload {
    static constexpr const char* Name = "RemoteCall";
    static constexpr PayloadShape Shape = PayloadShape::Table;
    int32_t viewID = 0;
    std::string method;
    ValueArray args;

    template <class V>
    bool Visit(V& v) {
        return v.Int(PayloadKeys::View, viewID, 1, MaxViewId) && v.Text("m", method, 1, MaxPayloadNameBytes) &&
               v.Values("a", args);
    }
};

/// A networked instantiation (event NetworkEventCodes::Instantiate): the template, its pose and the ids of
/// its views in hierarchy order (the first is the instantiation's key).
struct InstantiationPayload {
    static constexpr const char* Name = "Instantiation";
    static constexpr PayloadShape Shape = PayloadShape::Table;
    int32_t viewID = 0;  // the first of viewIDs: the key the room cache removes it by
    std::string templateName;
    Vector3 position;
    Quaternion rotation;
    std::vector<int32_t> viewIDs;
    uint8_t group = 0;
    bool roomObject = false;
    std::optional<ValueArray> data;  // absent when empty

    template <class V>
    bool Visit(V& v) {
        return v.Int(PayloadKeys::View, viewID, 1, MaxViewId) && v.Text("n", templateName, 1, MaxPayloadNameBytes) &&
               v.Vector("p", position) && v.Rotation("r", rotation) &&
               v.IntArray("ids", viewIDs, 1, ViewIdsPerActor - 1, 1, MaxViewId) && v.Byte("g", group) &&
               v.Bool("room", roomObject) &&
               v.Optional("d", data, [](V& w, ValueArray& d) { return w.Values("d", d); });
    }
};

/// A networked destroy (event NetworkEventCodes::Destroy). A view below an instantiation's root destroyed on
/// its own names that instantiation, so the root's destroy can take its cached entry away.
struct DestroyPayload {
    static constexpr const char* Name = "Destroy";
    static constexpr PayloadShape Shape = PayloadShape::Table;
    int32_t viewID = 0;
    std::optional<int32_t> instantiationKey;

    template <class V>
    bool Visit(V& v) {
        return v.Int(PayloadKeys::View, viewID, 1, MaxViewId) &&
               v.Optional(PayloadKeys::InstantiationKey, instantiationKey,
                          [](V& w, int32_t& k) { return w.Int(PayloadKeys::InstantiationKey, k, 1, MaxViewId); });
    }
};

/// One event of state-stream records (event NetworkEventCodes::StateStream). Each record is a
/// StreamRecordPayload, read on its own so one bad record costs only itself.
struct StateStreamPayload {
    static constexpr const char* Name = "StateStream";
    static constexpr PayloadShape Shape = PayloadShape::Table;
    std::optional<double> sentServerTime;  // the sender's server time, seconds; absent: the server's stamp
    ValueArray records;

    template <class V>
    bool Visit(V& v) {
        return v.Optional("t", sentServerTime, [](V& w, double& t) { return w.Double("t", t); }) &&
               v.Values("r", records);
    }
};

/// One view's record in a state stream: an array [view id, sequence, values].
struct StreamRecordPayload {
    static constexpr const char* Name = "StreamRecord";
    static constexpr PayloadShape Shape = PayloadShape::Array;
    int32_t viewID = 0;
    int32_t sequence = 0;  // per sender and view, wrapping
    ValueArray values;     // what the observed components wrote

    template <class V>
    bool Visit(V& v) {
        return v.Int("viewID", viewID, 1, MaxViewId) &&
               v.Int("sequence", sequence, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()) &&
               v.Values("values", values);
    }
};

}  // namespace realtime
