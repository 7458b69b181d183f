/*
 * Checks tickets that are signed with a shared key, and the store that lets a nonce be redeemed
 * once. The clock is an argument of both Verify and Redeem, so the tests move time by adding
 * milliseconds to Now instead of waiting. Claims() leaves the nonce empty and Issue then fills one
 * in, while claims that bring their own nonce keep it.
 */
#include "realtime/server/cluster/ClusterTicket.h"

#include <gtest/gtest.h>

#include "realtime/server/cluster/UsedTickets.h"

namespace realtime {
namespace {

constexpr int64_t Now = 1'800'000'000'000;

TicketKey Key(char fill) {
    // 32 characters is the shortest secret FromSecret takes, as 31 are refused below.
    auto key = TicketKey::FromSecret(std::string(32, fill));
    EXPECT_TRUE(key);
    return *key;
}

TicketClaims Claims() { return TicketClaims{"user:7", "1.0", "arena 5", "10.0.0.2:7350", Now + 5000, {}}; }

TEST(ClusterTicket, CarriesItsClaimsWithAFreshNonce) {
    const std::string ticket = ClusterTicket::Issue(Claims(), Key('a'));
    auto verified = ClusterTicket::Verify(ticket, Key('a'), Now);
    ASSERT_TRUE(verified) << verified.error();
    TicketClaims expected = Claims();
    // The nonce differs from ticket to ticket, so it is copied over before the whole claims are
    // compared.
    expected.nonce = verified->nonce;
    EXPECT_EQ(*verified, expected);
    EXPECT_FALSE(verified->nonce.empty());
    EXPECT_NE(ClusterTicket::Verify(ClusterTicket::Issue(Claims(), Key('a')), Key('a'), Now)->nonce, verified->nonce);
}

TEST(ClusterTicket, FieldsCannotRunIntoEachOther) {
    // Texts with the separators inside stay what they were.
    TicketClaims claims{"a:1:b", "2:x", "", "h:1", Now + 1, "n"};
    auto verified = ClusterTicket::Verify(ClusterTicket::Issue(claims, Key('a')), Key('a'), Now);
    ASSERT_TRUE(verified);
    EXPECT_EQ(*verified, claims);
}

TEST(ClusterTicket, RefusesWhatItDidNotSignOrWhatExpired) {
    const std::string good = ClusterTicket::Issue(Claims(), Key('a'));
    std::string flipped = good;
    // Swapping to a letter that differs from the present one makes sure the text really changes.
    flipped[3] = flipped[3] == 'A' ? 'B' : 'A';
    std::string macFlipped = good;
    macFlipped.back() = macFlipped.back() == 'A' ? 'B' : 'A';
    struct Case {
        const char* what;
        std::string ticket;
        TicketKey key;
        int64_t now;
    };
    // Claims() expires at Now + 5000, so Now + 5001 is the first millisecond that is refused.
    const std::vector<Case> cases{
            {"another key", good, Key('b'), Now},
            {"expired", good, Key('a'), Now + 5001},
            {"payload changed", flipped, Key('a'), Now},
            {"signature changed", macFlipped, Key('a'), Now},
            {"no signature", good.substr(0, good.find('.')), Key('a'), Now},
            {"empty", "", Key('a'), Now},
            {"not base64", "%%%.%%%", Key('a'), Now},
    };
    for (const Case& c : cases) {
        auto verified = ClusterTicket::Verify(c.ticket, c.key, c.now);
        ASSERT_FALSE(verified) << c.what;
        EXPECT_EQ(verified.error().code, ErrorCode::NotAuthenticated) << c.what;
    }
    EXPECT_TRUE(ClusterTicket::Verify(good, Key('a'), Now + 5000)) << "valid up to its expiry";
}

TEST(ClusterTicket, TheKeyNeedsALongEnoughSecret) {
    EXPECT_FALSE(TicketKey::FromSecret(std::string(31, 'a')));
    EXPECT_FALSE(TicketKey::FromFile("/nonexistent/cluster.secret"));
    EXPECT_TRUE(TicketKey::FromSecret(std::string(32, 'a')));
}

TEST(UsedTickets, RedeemsANonceOnceUntilItsTicketExpires) {
    UsedTickets used;
    EXPECT_TRUE(used.Redeem("n1", Now + 100, Now));
    EXPECT_FALSE(used.Redeem("n1", Now + 100, Now + 50));
    EXPECT_TRUE(used.Redeem("n2", Now + 300, Now + 50));
    // Past n1's expiry it is forgotten (its ticket is refused as expired anyway).
    EXPECT_TRUE(used.Redeem("n3", Now + 400, Now + 200));
    // The third Redeem dropped n1, which leaves n2 and n3.
    EXPECT_EQ(used.size(), 2u);
}

}  // namespace
}  // namespace realtime
