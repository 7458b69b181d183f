/*
 * Sends the state of locally controlled views and applies received records to their copies. Tick
 * paces Send, which lets a view's observed components write into a stream, leaves out unchanged
 * records of on-change views and packs the rest into events. Handle decodes such an event, checks
 * each record's view, sender and sequence, and lets the observed components read the values. What
 * was last sent and received is kept in the views themselves, and Reset and ResendAll clear it
 * there.
 */
#include "realtime/scene/StateStreams.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "realtime/scene/NetworkStream.h"
#include "realtime/scene/NetworkSystem.h"
#include "realtime/scene/NetworkView.h"
#include "realtime/scene/PayloadReader.h"
#include "realtime/scene/PayloadWriter.h"
#include "realtime/scene/ScenePayloads.h"
#include "realtime/scene/ViewRegistry.h"

namespace realtime {
namespace {

// Records per event: keeps one event well below the frame limit for ordinary records.
constexpr size_t MaxRecordsPerEvent = 32;
// How far the sender's own send time may lie before the server's stamp, seconds.
constexpr double MaxSendTimeLead = 1.0;

// Serves both directions. Values carry no component name, so writer and reader must observe
// matching components in the same order. The list is copied first, so a callback that changes the
// view's observed components cannot upset the loop.
void Serialize(NetworkView& view, NetworkStream& stream, const MessageInfo& info) {
    const std::vector<engine::Ref<engine::Component>> observed = view.observed();
    for (const engine::Ref<engine::Component>& ref : observed) {
        engine::Component* component = ref.get();
        if (!component || component->isDestroying()) continue;
        if (auto* observable = dynamic_cast<INetworkObservable*>(component))
            observable->OnNetworkSerialize(stream, info);
    }
}

}  // namespace

// perSecond must be above zero, since the interval is its inverse.
void StateStreams::Tick(double now, int perSecond) {
    const double interval = 1.0 / perSecond;
    if (now < m_nextStreamAt) return;
    // At 10 per second with a send due at 5.0, a tick at 5.03 sets the next to 5.1 and so keeps
    // the rate. A tick at 5.25 is more than one interval late: the next is 5.35 and the missed
    // sends are dropped.
    m_nextStreamAt = (now - m_nextStreamAt > interval) ? now + interval : m_nextStreamAt + interval;
    Send();
}

// With m_hasReceived cleared, a view's next record passes whatever its sequence. The send sequence
// is left running, which receivers accept for the same reason.
void StateStreams::Reset() {
    for (NetworkView* view : m_scene.views.views()) {
        view->m_hasReceived = false;
        view->m_hasSentRecord = false;
        view->m_receiveSender = 0;
        view->m_receiveSequence = 0;
    }
}

void StateStreams::ResendAll() {
    // Clearing the flag makes the next Send skip the comparison with the last record. Views in
    // Unreliable mode need no such help, as they send without comparing.
    for (NetworkView* view : m_scene.views.views()) view->m_hasSentRecord = false;
}

void StateStreams::Send() {
    // Nobody to read them: offline, outside rooms, or alone in the room.
    if (m_scene.system.isLocalOnly() || m_scene.system.activeActorCount() < 2) return;
    const double sentAt = m_scene.system.serverTime();
    const int32_t local = m_scene.system.localActorNumber();
    ValueArray unreliable;
    ValueArray reliable;
    // Events carry one kind of record only, because reliability and channel apply to a whole
    // event. The list is assigned anew after the move so that it can be filled again.
    auto flush = [&](ValueArray& records, bool isReliable) {
        if (records.empty()) return;
        RaiseEventOptions options;
        options.receivers = ReceiverGroup::Others;
        options.reliable = isReliable;
        options.channel = isReliable ? 0 : StreamEventChannel;
        StateStreamPayload payload{sentAt, std::move(records)};
        m_scene.system.RaiseScenePayload(NetworkEventCodes::StateStream, std::move(payload), options, "a state stream");
        records = ValueArray{};
    };

    for (NetworkView* view : m_scene.views.views()) {
        if (view->synchronization() == ViewSynchronization::Off || view->observed().empty()) continue;
        if (!view->gameObject().activeInHierarchy() || !view->isMine()) continue;
        NetworkStream stream = NetworkStream::ForWriting();
        Serialize(*view, stream, MessageInfo{NetworkPlayer(local), sentAt, view});
        if (stream.count() == 0) continue;
        const bool onChange = view->synchronization() != ViewSynchronization::Unreliable;
        // Compares with the last record sent, not with the last tick, so a change is noticed
        // however many ticks were skipped in between.
        if (onChange && view->m_hasSentRecord && stream.values() == view->m_lastSentRecord) continue;
        if (onChange) {
            // Copied before TakeValues hands the stream's values to the record below.
            view->m_lastSentRecord = stream.values();
            view->m_hasSentRecord = true;
        }
        ++view->m_sendSequence;
        Result<Value> record =
                EncodePayload(StreamRecordPayload{view->viewID(), view->m_sendSequence, stream.TakeValues()});
        if (!record) continue;  // the view's own id is always in range
        ValueArray& batch = view->synchronization() == ViewSynchronization::Reliable ? reliable : unreliable;
        batch.push_back(std::move(*record));
        ++m_scene.stats.streamRecordsSent;
        // A full batch leaves at once: 70 unreliable records go out as events of 32, 32 and 6, the
        // last one after the loop.
        if (batch.size() >= MaxRecordsPerEvent) flush(batch, &batch == &reliable);
    }
    flush(unreliable, false);
    flush(reliable, true);
}

void StateStreams::Handle(const EventData& event) {
    Result<StateStreamPayload> payload = DecodePayload<StateStreamPayload>(event.content);
    if (!payload) {
        ++m_scene.stats.streamRecordsRefused;
        return;
    }
    // The sender's own send time serves smoothing; it may not lie after the server's stamp or far before it.
    double sentAt = payload->sentServerTime.value_or(event.serverTime);
    // With a server stamp of 100.0, a send time of 100.2 becomes 100.0 and 98.2 becomes 99.0. NaN
    // needs its own test because it compares false with everything.
    if (!std::isfinite(sentAt) || sentAt > event.serverTime) sentAt = event.serverTime;
    if (sentAt < event.serverTime - MaxSendTimeLead) sentAt = event.serverTime - MaxSendTimeLead;
    const int32_t sender = event.senderActor;

    for (const Value& recordValue : payload->records) {
        Result<StreamRecordPayload> record = DecodePayload<StreamRecordPayload>(recordValue);
        if (!record) {
            ++m_scene.stats.streamRecordsRefused;
            continue;
        }
        NetworkView* view = m_scene.views.Find(record->viewID);
        if (!view) {
            ++m_scene.stats.streamRecordsUnknownView;
            continue;
        }
        // Only the client controlling the view writes its stream; a copy that took control itself ignores others.
        const int32_t owner = view->ownerActorNumber();
        // A view with no owner (0), or whose owner is not active, takes records from the master
        // instead.
        const bool ownerActive = owner != 0 && m_scene.system.IsActorActive(owner);
        const bool senderControls = ownerActive ? sender == owner : sender == m_scene.system.masterActorNumber();
        if (!senderControls || view->isMine()) {
            ++m_scene.stats.streamRecordsRefused;
            continue;
        }
        const int32_t sequence = record->sequence;
        // The difference is taken unsigned and read as signed, so the order survives wrapping:
        // after 2147483647, the sequence -2147483648 is 1 ahead and counts as newer, while a
        // repeat gives 0 and is dropped. A new sender is not compared, since its count is
        // unrelated to the previous one's.
        if (view->m_hasReceived && view->m_receiveSender == sender &&
            static_cast<int32_t>(static_cast<uint32_t>(sequence) - static_cast<uint32_t>(view->m_receiveSequence)) <=
                    0) {
            ++m_scene.stats.streamRecordsOld;
            continue;
        }
        // Stored before the components read, so a record that reads badly is still used up and a
        // repeat of it is dropped as old.
        view->m_hasReceived = true;
        view->m_receiveSender = sender;
        view->m_receiveSequence = sequence;
        const size_t valueCount = record->values.size();
        NetworkStream stream = NetworkStream::ForReading(std::move(record->values));
        Serialize(*view, stream, MessageInfo{NetworkPlayer(sender), sentAt, view});
        ++m_scene.stats.streamRecordsApplied;
        // Values left over or failed reads suggest that the two sides observe different
        // components. The record still counts as applied, and the flag limits the warning to one
        // per view.
        if ((stream.failed() || stream.remaining() > 0) && !view->m_warnedBadRecord) {
            view->m_warnedBadRecord = true;
            engine::Debug::LogWarning(fmt::format("Network: a stream record for view {} ('{}') did not read as written "
                                                  "({} values, {} left over)",
                                                  view->viewID(), view->gameObject().name(), valueCount,
                                                  stream.remaining()));
        }
    }
}

}  // namespace realtime
