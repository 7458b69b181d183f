// State streams: every serialization tick each locally controlled view with observed components writes one
// record; copies apply records in order and drop older ones.
#include <cmath>

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "realtime/scene/NetworkStream.h"
#include "realtime/scene/NetworkSystem.h"
#include "realtime/scene/NetworkView.h"

namespace realtime {
namespace {

// Records per event: keeps one event well below the frame limit for ordinary records.
constexpr size_t MaxRecordsPerEvent = 32;
// How far the sender's own send time may lie before the server's stamp, seconds.
constexpr double MaxSendTimeLead = 1.0;

// Works in both directions: a writing stream collects values from the observed components, a
// reading one hands them out. Values carry no component tag here, so their place in the record
// follows the list order and both ends need the same components in the same order. The list is
// copied first because a callback may add or remove observed components, which would invalidate
// iteration over the view's own vector.
void Serialize(NetworkView& view, NetworkStream& stream, const MessageInfo& info) {
    const std::vector<engine::Ref<engine::Component>> observed = view.observed();
    for (const engine::Ref<engine::Component>& ref : observed) {
        engine::Component* component = ref.get();
        if (!component || component->isDestroying()) continue;
        if (auto* observable = dynamic_cast<INetworkObservable*>(component)) observable->OnNetworkSerialize(stream, info);
    }
}

} // namespace

void NetworkSystem::SendStreams() {
    // Nobody to read them: offline, outside rooms, or alone in the room.
    if (isLocalOnly() || m_activeActors.size() < 2) return;
    // Read once, so the records of one tick share a single send time, both in their events and in
    // the MessageInfo the writers see.
    const double sentAt = serverTime();
    const int32_t local = localActorNumber();
    ValueArray unreliable;
    ValueArray reliable;
    auto flush = [&](ValueArray& records, bool isReliable) {
        if (records.empty()) return;
        RaiseEventOptions options;
        options.receivers = ReceiverGroup::Others;
        options.reliable = isReliable;
        options.channel = isReliable ? 0 : StreamEventChannel;
        Hashtable content{{"t", sentAt}};
        content.Set("r", std::move(records));
        Raise(NetworkEventCodes::StateStream, Value(std::move(content)), options, "a state stream");
        // A moved-from array has no guaranteed content, so it is replaced with an empty one before
        // the loop goes on filling the same batch.
        records = ValueArray{};
    };

    for (NetworkView* view : views()) {
        if (view->synchronization() == ViewSynchronization::Off || view->observed().empty()) continue;
        if (!view->gameObject().activeInHierarchy() || !view->isMine()) continue;
        NetworkStream stream = NetworkStream::ForWriting();
        Serialize(*view, stream, MessageInfo{NetworkPlayer(local), sentAt, view});
        if (stream.count() == 0) continue;
        const bool onChange = view->synchronization() != ViewSynchronization::Unreliable;
        // Runs before the sequence number is taken, so an unchanged record uses up no number.
        if (onChange && view->m_hasSentRecord && stream.values() == view->m_lastSentRecord) continue;
        if (onChange) {
            // The copy has to be made before TakeValues() below hands the values over to the
            // record.
            view->m_lastSentRecord = stream.values();
            view->m_hasSentRecord = true;
        }
        ++view->m_sendSequence;
        ValueArray record{Value(view->viewID()), Value(view->m_sendSequence), Value(stream.TakeValues())};
        ValueArray& batch = view->synchronization() == ViewSynchronization::Reliable ? reliable : unreliable;
        batch.push_back(Value(std::move(record)));
        ++m_stats.streamRecordsSent;
        // A full batch goes out at once and the rest follows after the loop: 70 unreliable records
        // leave as events of 32, 32 and 6. Comparing addresses tells which of the two batches this
        // is, and so how it is sent.
        if (batch.size() >= MaxRecordsPerEvent) flush(batch, &batch == &reliable);
    }
    flush(unreliable, false);
    flush(reliable, true);
}

// Each record is judged by itself, so a malformed, foreign or old one is counted and skipped while
// the others in the event still apply. An event without a record array counts as one refusal.
void NetworkSystem::HandleStream(const EventData& event) {
    const Hashtable* content = event.content.TryGet<Hashtable>();
    const Value* recordsValue = content ? content->Find("r") : nullptr;
    const ValueArray* records = recordsValue ? recordsValue->TryGet<ValueArray>() : nullptr;
    if (!records) {
        ++m_stats.streamRecordsRefused;
        return;
    }
    // The sender's own send time serves smoothing; it may not lie after the server's stamp or far before it.
    double sentAt = content->GetAs<double>("t").value_or(event.serverTime);
    // The finite test is needed because NaN fails both comparisons and would pass through
    // unclamped. With a server stamp of 100.0, a claimed 100.4 becomes 100.0 and a claimed 98.5
    // becomes 99.0.
    if (!std::isfinite(sentAt) || sentAt > event.serverTime) sentAt = event.serverTime;
    if (sentAt < event.serverTime - MaxSendTimeLead) sentAt = event.serverTime - MaxSendTimeLead;
    const int32_t sender = event.senderActor;

    for (const Value& recordValue : *records) {
        const ValueArray* record = recordValue.TryGet<ValueArray>();
        // A record is exactly view id, sequence and values, as SendStreams builds it; any other
        // size or type leaves a null pointer and is refused below.
        const int32_t* id = record && record->size() == 3 ? (*record)[0].TryGet<int32_t>() : nullptr;
        const int32_t* sequence = record && record->size() == 3 ? (*record)[1].TryGet<int32_t>() : nullptr;
        const ValueArray* values = record && record->size() == 3 ? (*record)[2].TryGet<ValueArray>() : nullptr;
        if (!id || !sequence || !values) {
            ++m_stats.streamRecordsRefused;
            continue;
        }
        NetworkView* view = FindView(*id);
        if (!view) {
            ++m_stats.streamRecordsUnknownView;
            continue;
        }
        // Only the client controlling the view writes its stream; a copy that took control itself ignores others.
        const int32_t owner = view->ownerActorNumber();
        const bool ownerActive = owner != 0 && IsActorActive(owner);
        // A view with no owner, or whose owner is no longer active, is written by the master;
        // while the owner is active, even the master's records for it are refused.
        const bool senderControls = ownerActive ? sender == owner : sender == masterActorNumber();
        if (!senderControls || view->isMine()) {
            ++m_stats.streamRecordsRefused;
            continue;
        }
        // The unsigned difference read as signed keeps the order across wraparound: after 5, a 5
        // gives 0 and is dropped and a 7 gives 2 and is applied; after 2147483647, -2147483648
        // gives 1 and counts as newer. Gaps are accepted. The test applies to one sender at a
        // time, since a new controller counts with its own m_sendSequence.
        if (view->m_hasReceived && view->m_receiveSender == sender &&
            static_cast<int32_t>(static_cast<uint32_t>(*sequence) - static_cast<uint32_t>(view->m_receiveSequence)) <= 0) {
            ++m_stats.streamRecordsOld;
            continue;
        }
        view->m_hasReceived = true;
        view->m_receiveSender = sender;
        view->m_receiveSequence = *sequence;
        NetworkStream stream = NetworkStream::ForReading(*values);
        Serialize(*view, stream, MessageInfo{NetworkPlayer(sender), sentAt, view});
        ++m_stats.streamRecordsApplied;
        // Failed reads or leftover values mean the two ends disagree on the layout, for example
        // through different observed lists or settings. The record still counts as applied, and
        // the flag limits the warning to one per view.
        if ((stream.failed() || stream.remaining() > 0) && !view->m_warnedBadRecord) {
            view->m_warnedBadRecord = true;
            engine::Debug::LogWarning(fmt::format("Network: a stream record for view {} ('{}') did not read as written "
                                                  "({} values, {} left over)",
                                                  view->viewID(), view->gameObject().name(), values->size(),
                                                  stream.remaining()));
        }
    }
}

} // namespace realtime
