#pragma once
#include <cstddef>
#include <optional>
#include <utility>

#include "realtime/protocol/Value.h"
#include "realtime/scene/NetworkTypes.h"
#include "realtime/scene/RpcValue.h"

namespace realtime {

/// One record of a view's state stream. The owner's copy writes it (isWriting), every other copy reads the
/// same values back in the same order. Reading never throws: a missing value or one of another type reads as
/// T{} and marks the stream failed (the reader sees failed() and may ignore the record).
class NetworkStream {
public:
    /// An empty stream to write a record into.
    static NetworkStream ForWriting() { return NetworkStream(true, {}); }
    /// A stream that reads the values of a received record.
    static NetworkStream ForReading(ValueArray values) { return NetworkStream(false, std::move(values)); }

    bool isWriting() const { return m_writing; }
    bool isReading() const { return !m_writing; }

    /// Appends a value (writing streams only; ignored when reading).
    template <class T>
    void Send(const T& value) {
        if (m_writing) m_values.push_back(ToRpcValue(value));
    }
    /// The next value as T; T{} (and failed()) when absent or of another type. Reading streams only.
    template <class T>
    T Receive() {
        std::optional<T> value = TryReceive<T>();
        return value ? std::move(*value) : T{};
    }
    /// The next value as T, or nullopt (and failed()) when absent or of another type; the value is consumed.
    template <class T>
    std::optional<T> TryReceive() {
        if (m_writing || m_position >= m_values.size()) {
            m_failed = true;
            return std::nullopt;
        }
        const Value& next = m_values[m_position++];
        if (!RpcArg<T>::Matches(next)) {
            m_failed = true;
            return std::nullopt;
        }
        return RpcArg<T>::Read(next);
    }
    /// Writing: sends value. Reading: replaces value with the next one when it has type T (else keeps it).
    template <class T>
    void Serialize(T& value) {
        if (m_writing) {
            Send(value);
            return;
        }
        if (std::optional<T> read = TryReceive<T>()) value = std::move(*read);
    }

    /// Values written, or the values of the record being read.
    const ValueArray& values() const { return m_values; }
    ValueArray TakeValues() { return std::move(m_values); }
    size_t count() const { return m_values.size(); }
    /// Values not read yet.
    size_t remaining() const { return m_position < m_values.size() ? m_values.size() - m_position : 0; }
    /// A read asked for a value that was absent or of another type.
    bool failed() const { return m_failed; }

private:
    NetworkStream(bool writing, ValueArray values) : m_writing(writing), m_values(std::move(values)) {}

    bool m_writing = true;
    ValueArray m_values;
    size_t m_position = 0;
    bool m_failed = false;
};

/// A component whose state is streamed: put it in a NetworkView's observed list. Called on the owner's copy to
/// write each record and on every other copy to read it.
class INetworkObservable {
public:
    virtual ~INetworkObservable() = default;
    virtual void OnNetworkSerialize(NetworkStream& stream, const MessageInfo& info) = 0;
};

}  // namespace realtime
