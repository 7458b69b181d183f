// The metrics exporter: what the server publishes is served in the Prometheus text format over real HTTP.
#include <string>

#include "ServerFixture.h"
#include "realtime/server/MetricsExporter.h"
#include "tests/support/net/HttpGet.h"

namespace hvtest {
namespace {

using namespace realtime;

using testsupport::HttpGet;

// Matches a whole line: the newline on either side keeps "hv_rooms 1" from matching "hv_rooms 12"
// or the tail of a longer name. A line at the very start of the text, or at its end without a
// newline, is not found. The samples asked for here follow the HTTP status line, so that does not
// matter.
bool HasLine(const std::string& text, const std::string& line) {
    return text.find("\n" + line + "\n") != std::string::npos;
}

class Metrics : public ServerFixture {};

TEST_F(Metrics, ScrapesShowWhatTheServerPublished) {
    // Port 0 lets the system pick a free port, so parallel runs do not collide. The port really
    // bound is read back through port() and used for each request below.
    auto started = MetricsExporter::Start("127.0.0.1", 0);
    ASSERT_TRUE(started.ok()) << started.error().message;
    MetricsExporter& exporter = *started.value();
    ASSERT_NE(exporter.port(), 0);

    RawProtocolClient& ann = Login("Ann");
    RawProtocolClient& bob = Login("Bob");
    ASSERT_NE(Create(ann, "r1"), nullptr);
    ASSERT_NE(Join(bob, "r1"), nullptr);
    // Bob is actor 2 and writes to his own table. This single refusal feeds two samples checked
    // below: the NotAllowed refusals and the refused staff role writes.
    bob.Send(SetProperties{1, 2, Hashtable{{"UserRole", Value("Admin")}}, {}, true});  // refused: NotAllowed
    Step();
    // The page is compared with this same snapshot, so the message totals need no fixed numbers
    // that would change with the login traffic.
    const ServerStats stats = server->stats();
    exporter.Publish(stats, std::nullopt, 2.5);

    const std::string page = HttpGet(exporter.port(), "/metrics");
    ASSERT_NE(page.find("200 OK"), std::string::npos) << page;
    EXPECT_NE(page.find("# TYPE hv_rooms gauge"), std::string::npos);
    EXPECT_TRUE(HasLine(page, "hv_rooms 1")) << page;
    EXPECT_TRUE(HasLine(page, "hv_players{where=\"rooms\"} 2")) << page;
    EXPECT_TRUE(HasLine(page, "hv_sessions{service=\"rooms\"} 2")) << page;
    EXPECT_NE(page.find("# TYPE hv_messages_received_total counter"), std::string::npos);
    EXPECT_TRUE(
            HasLine(page, "hv_messages_received_total{service=\"rooms\"} " + std::to_string(stats.traffic.messagesIn)))
            << page;
    EXPECT_TRUE(HasLine(page, "hv_messages_sent_total{service=\"rooms\"} " + std::to_string(stats.traffic.messagesOut)))
            << page;
    EXPECT_TRUE(HasLine(page, "hv_refusals_total{cause=\"NotAllowed\",service=\"rooms\"} 1")) << page;
    EXPECT_TRUE(HasLine(page, "hv_staff_role_writes_refused_total 1")) << page;
    EXPECT_TRUE(HasLine(page, "hv_rooms_created_total 1")) << page;
    EXPECT_TRUE(HasLine(page, "process_cpu_seconds_total 2.5")) << page;
    // The trailing space would also match a "# TYPE hv_chat_channels gauge" line. Without chat
    // stats the metric has to be missing altogether, not reported as 0.
    EXPECT_EQ(page.find("hv_chat_channels "), std::string::npos) << "no chat service published";

    // Counters follow the totals of later publications; gauges the current sizes.
    ann.Send(LeaveRoom{false});
    bob.Send(LeaveRoom{false});
    Step();
    ServerStats later = server->stats();
    // Set by hand on a copy of the stats, which saves provoking real rate limiting. The NotAllowed
    // total is untouched and has to stay at 1 on the next page.
    later.traffic.refusedByReason[ErrorCode::RateLimited] = 4;
    ChatServerStats chat;
    chat.channels = 3;
    chat.traffic.messagesIn = 12;
    exporter.Publish(later, chat, 3.0);
    const std::string next = HttpGet(exporter.port(), "/metrics");
    EXPECT_TRUE(HasLine(next, "hv_players{where=\"rooms\"} 0")) << next;
    EXPECT_TRUE(HasLine(next, "hv_refusals_total{cause=\"RateLimited\",service=\"rooms\"} 4")) << next;
    EXPECT_TRUE(HasLine(next, "hv_refusals_total{cause=\"NotAllowed\",service=\"rooms\"} 1")) << next;
    EXPECT_TRUE(HasLine(next, "hv_chat_channels 3")) << next;
    EXPECT_TRUE(HasLine(next, "hv_messages_received_total{service=\"chat\"} 12")) << next;
    // A whole number is written without decimals, so 3.0 appears as "3".
    EXPECT_TRUE(HasLine(next, "process_cpu_seconds_total 3")) << next;

    // A port in use fails the start with a clear message (hv-server then exits).
    auto taken = MetricsExporter::Start("127.0.0.1", exporter.port());
    // The first exporter is still alive and holds the port, which is what makes this second start
    // fail.
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(taken.error().code, ErrorCode::InvalidConfig);
    EXPECT_NE(taken.error().message.find("metrics: cannot listen on 127.0.0.1:"), std::string::npos)
            << taken.error().message;
}

TEST(MetricsCpu, ProcessCpuTimeIsCounted) { EXPECT_GT(MetricsExporter::ProcessCpuSeconds(), 0.0); }

}  // namespace
}  // namespace hvtest
