// The scene layer's event payloads: the wire shape they write and the errors their reader names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneTestContent.h"
#include "realtime/scene/PayloadReader.h"
#include "realtime/scene/PayloadWriter.h"
#include "realtime/scene/ScenePayloads.h"
#include "tests/support/net/NetHarness.h"

namespace {

using realtime::Hashtable;
using realtime::Value;
using realtime::ValueArray;

// Pins the exact form of the scene payloads and the exact wording of their errors. Encoded
// payloads are compared with tables written out by hand, so a renamed key or a changed rule for
// optional fields fails even if writer and reader still agree with each other. Decoding starts
// from a valid table and mostly changes one entry at a time. The last test sends a malformed call
// through a real room, to show that the receiver logs the reader's own error and counts the drop.
TEST(ScenePayloads, WriteTheTablesTheLayerHasAlwaysSent) {
    realtime::RemoteCallPayload call{1001, "Hit", ValueArray{Value(5), Value("x")}};
    EXPECT_EQ(*realtime::EncodePayload(call),
              Value(Hashtable{{"v", 1001}, {"m", "Hit"}, {"a", ValueArray{Value(5), Value("x")}}}));

    realtime::InstantiationPayload spawn;
    spawn.viewID = 2001;
    spawn.templateName = "Body";
    spawn.position = {1, 2, 3};
    spawn.viewIDs = {2001, 2002};
    spawn.group = 4;
    // The number types are part of the form: "g" has to be a byte, as the reader refuses an Int32
    // there.
    Hashtable expected{{"v", 2001},
                       {"n", "Body"},
                       {"p", realtime::Vector3{1, 2, 3}},
                       {"r", realtime::Quaternion{}},
                       {"ids", std::vector<int32_t>{2001, 2002}},
                       {"g", uint8_t{4}},
                       {"room", false}};
    EXPECT_EQ(*realtime::EncodePayload(spawn), Value(expected)) << "no data: no \"d\"";
    spawn.data = ValueArray{Value(true)};
    // Only this key is added to the same expected table, so everything else must be unchanged by
    // the data.
    expected.Set("d", ValueArray{Value(true)});
    EXPECT_EQ(*realtime::EncodePayload(spawn), Value(expected));

    // The empty optional leaves out its key altogether instead of writing a nil.
    EXPECT_EQ(*realtime::EncodePayload(realtime::DestroyPayload{7, std::nullopt}), Value(Hashtable{{"v", 7}}));
    // A record is a plain array whose fields are known by position, with no keys. That is why the
    // reader further down insists on exactly 3 entries.
    EXPECT_EQ(*realtime::EncodePayload(realtime::StreamRecordPayload{1001, -3, ValueArray{Value(1.5f)}}),
              Value(ValueArray{Value(1001), Value(-3), Value(ValueArray{Value(1.5f)})}));
    // An empty list is still written, unlike an absent optional.
    EXPECT_EQ(*realtime::EncodePayload(realtime::StateStreamPayload{2.5, ValueArray{}}),
              Value(Hashtable{{"t", 2.5}, {"r", ValueArray{}}}));
}

TEST(ScenePayloads, TheWriterRefusesWhatAReaderWould) {
    // The name is 300 bytes where at most 256 are allowed. The sender gets the error in the same
    // form as the reader's range errors.
    realtime::Result<Value> tooLong =
            realtime::EncodePayload(realtime::RemoteCallPayload{1, std::string(300, 'm'), {}});
    ASSERT_FALSE(tooLong);
    EXPECT_EQ(tooLong.error().message, "RemoteCall.m: 300 bytes is outside [1, 256]");
}

template <class T>
std::string ErrorOf(const Value& content) {
    // Success is turned into the word "read", so that accepted and refused inputs fit into one
    // list of expected texts.
    realtime::Result<T> read = realtime::DecodePayload<T>(content);
    return read ? std::string("read") : read.error().message;
}

TEST(ScenePayloads, TheReaderNamesTheFieldThatIsWrong) {
    const Hashtable call{{"v", 1001}, {"m", "Hit"}, {"a", ValueArray{}}};
    // The table is taken by value, so each case changes its own copy and the valid base stays
    // intact for the next one.
    auto with = [](Hashtable table, const char* key, Value value) {
        table.Set(key, std::move(value));
        return Value(std::move(table));
    };
    auto without = [](Hashtable table, const char* key) {
        table.Erase(key);
        return Value(std::move(table));
    };
    // Valid as it stands, without "d": the data is optional, and a case below adds it with a wrong
    // type.
    const Hashtable spawn{{"v", 1001},
                          {"n", "Body"},
                          {"p", realtime::Vector3{}},
                          {"r", realtime::Quaternion{}},
                          {"ids", std::vector<int32_t>{1001}},
                          {"g", uint8_t{0}},
                          {"room", false}};
    using realtime::DestroyPayload;
    using realtime::InstantiationPayload;
    using realtime::RemoteCallPayload;
    using realtime::StreamRecordPayload;
    // An unknown key in a table is ignored, as "extra" shows, while a surplus entry in a record's
    // array is an error. Types are checked strictly: a Byte field refuses the Int32 0, and an
    // Int32 field refuses 1.0.
    const std::vector<std::pair<std::string, std::string>> cases = {
            {ErrorOf<RemoteCallPayload>(Value(call)), "read"},
            {ErrorOf<RemoteCallPayload>(Value(5)), "RemoteCall: expected Hashtable, got Int32"},
            {ErrorOf<RemoteCallPayload>(with(call, "v", "1001")), "RemoteCall.v: expected Int32, got Text"},
            {ErrorOf<RemoteCallPayload>(with(call, "v", 0)), "RemoteCall.v: 0 is outside [1, 2147483647]"},
            {ErrorOf<RemoteCallPayload>(without(call, "m")), "RemoteCall.m: missing"},
            {ErrorOf<RemoteCallPayload>(with(call, "m", "")), "RemoteCall.m: 0 bytes is outside [1, 256]"},
            {ErrorOf<RemoteCallPayload>(with(call, "a", Hashtable{})),
             "RemoteCall.a: expected ValueArray, got Hashtable"},
            {ErrorOf<RemoteCallPayload>(with(call, "extra", 1)), "read"},
            {ErrorOf<InstantiationPayload>(Value(spawn)), "read"},
            {ErrorOf<InstantiationPayload>(with(spawn, "ids", std::vector<int32_t>{})),
             "Instantiation.ids: 0 entries is outside [1, 999]"},
            {ErrorOf<InstantiationPayload>(with(spawn, "ids", std::vector<int32_t>{1001, -1})),
             "Instantiation.ids: -1 is outside [1, 2147483647]"},
            {ErrorOf<InstantiationPayload>(with(spawn, "g", 0)), "Instantiation.g: expected Byte, got Int32"},
            {ErrorOf<InstantiationPayload>(with(spawn, "p", realtime::Quaternion{})),
             "Instantiation.p: expected Vector3, got Quaternion"},
            {ErrorOf<InstantiationPayload>(with(spawn, "d", 1)), "Instantiation.d: expected ValueArray, got Int32"},
            {ErrorOf<DestroyPayload>(Value(Hashtable{{"v", 5}, {"k", true}})), "Destroy.k: expected Int32, got Bool"},
            {ErrorOf<StreamRecordPayload>(Value(ValueArray{Value(1001), Value(1), Value(ValueArray{})})), "read"},
            {ErrorOf<StreamRecordPayload>(Value(ValueArray{Value(1001), Value(1), Value(ValueArray{}), Value(2)})),
             "StreamRecord: 4 fields where 3 were expected"},
            {ErrorOf<StreamRecordPayload>(Value(ValueArray{Value(1001), Value(1)})), "StreamRecord.values: missing"},
            {ErrorOf<StreamRecordPayload>(Value(ValueArray{Value(1001), Value(1.0), Value(ValueArray{})})),
             "StreamRecord.sequence: expected Int32, got Float64"},
    };
    // The texts were all computed while the list was built, so the case number is what identifies
    // a failure.
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].first, cases[i].second) << "case " << i;
}

TEST(ScenePayloads, AMalformedCallIsDroppedNamingTheField) {
    hvtest::NetHarness net({.clients = 2, .setupWorld = scenetest::RegisterContent});
    ASSERT_TRUE(net.JoinAll("room"));
    net.Use(1);
    // Raised on the client directly, so the view id can be the text "one", which the payload's
    // integer field could not hold.
    ASSERT_TRUE(realtime::Network::client().RaiseEvent(
            realtime::NetworkEventCodes::RemoteCall, Value(Hashtable{{"v", "one"}, {"m", "Mark"}, {"a", ValueArray{}}}),
            realtime::RaiseEventOptions::To(realtime::ReceiverGroup::Others)));
    net.StepSeconds(0.3);
    EXPECT_TRUE(
            net.client(0).logHistory().Contains("RemoteCall.v: expected Int32, got Text", engine::LogLevel::Warning));
    // Exactly one, as the single bad call is the only remote call sent in this room.
    EXPECT_EQ(net.net(0).stats().callsDropped, 1u);
}

}  // namespace
