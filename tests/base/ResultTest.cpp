/*
 * Pins down how a Result holds either a value or an error, and how error codes turn into names and
 * numbers. The Result tests build successes from plain values and failures through Failure, Fail
 * or an Error, then read both back through ok(), code() and error(). The ErrorCode tests compare
 * names and numbers with literals written here.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "base/Result.h"

using namespace base;

TEST(Result, CarriesAValueOrAnError) {
    Result<std::string> good = std::string("text");
    Result<std::string> bad = Failure("broken");
    EXPECT_TRUE(good.ok());
    EXPECT_EQ(*good, "text");
    EXPECT_EQ(good->size(), 4u);
    // error() may be called on a success too: the message is then empty and the code is Ok.
    EXPECT_TRUE(good.error().message.empty());
    EXPECT_EQ(good.code(), ErrorCode::Ok);
    EXPECT_FALSE(bad);
    EXPECT_EQ(bad.error().message, "broken");
    // A failure built from a message alone gets the code Unknown.
    EXPECT_EQ(bad.code(), ErrorCode::Unknown);
    EXPECT_EQ(bad.valueOr("fallback"), "fallback");
    EXPECT_EQ(good.valueOr("fallback"), "text");
}

TEST(Result, VoidResultIsOkByDefaultAndAFailureAlwaysSaysSomething) {
    Result<void> done;
    Result<void> alsoDone = Result<void>::Ok();
    // An empty message is replaced, so a caller that prints it has some text to show.
    Result<void> failed = Failure("");
    EXPECT_TRUE(done.ok());
    EXPECT_TRUE(alsoDone);
    EXPECT_EQ(done.code(), ErrorCode::Ok);
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "unknown error");
}

TEST(Result, FailuresKeepTheirCodeAndPassOnUnchanged) {
    const auto fail = Result<int>::Fail(ErrorCode::RoomFull, "4 of 4");
    EXPECT_FALSE(fail.ok());
    EXPECT_EQ(fail.code(), ErrorCode::RoomFull);
    EXPECT_EQ(fail.error().ToString(), "RoomFull: 4 of 4");
    // Without a message ToString gives the bare code name, with no colon after it.
    EXPECT_EQ(Result<void>::Fail(ErrorCode::Timeout).error().ToString(), "Timeout");

    // Handing a failure on to another result type keeps code and message.
    const Result<std::string> passed = Failure(fail.error());
    EXPECT_EQ(passed.code(), ErrorCode::RoomFull);
    EXPECT_EQ(passed.error().message, "4 of 4");
    const Result<void> coded = Failure(ErrorCode::InvalidArgument, "negative radius");
    EXPECT_EQ(coded.error().ToString(), "InvalidArgument: negative radius");

    std::ostringstream printed;
    printed << fail.error();
    EXPECT_EQ(printed.str(), "RoomFull: 4 of 4");
}

TEST(Result, AFailureMadeWithCodeOkStillReadsAsAFailure) {
    // code() == Ok must mean success, or callers that branch on the code take a failure for a success.
    const Result<int> value = Error{ErrorCode::Ok, "odd"};
    // The rule must hold for the void form as well, and with an empty message.
    const Result<void> none = Error{ErrorCode::Ok, {}};
    EXPECT_FALSE(value.ok());
    EXPECT_EQ(value.code(), ErrorCode::Unknown);
    EXPECT_FALSE(none.ok());
    EXPECT_EQ(none.code(), ErrorCode::Unknown);
}

TEST(Result, HoldsMoveOnlyValues) {
    Result<std::unique_ptr<int>> owned = std::make_unique<int>(7);
    ASSERT_TRUE(owned);
    // The move selects the form of value() that gives up the content. A unique_ptr cannot be
    // copied out.
    std::unique_ptr<int> taken = std::move(owned).value();
    EXPECT_EQ(*taken, 7);
}

TEST(ErrorCode, NamesEveryCodeAndRefusesUnknownNumbers) {
    EXPECT_STREQ(ToString(ErrorCode::Ok), "Ok");
    EXPECT_STREQ(ToString(ErrorCode::InvalidUtf8), "InvalidUtf8");
    EXPECT_STREQ(ToString(ErrorCode::NotAuthenticated), "NotAuthenticated");
    EXPECT_STREQ(ToString(static_cast<ErrorCode>(99)), "?");
    EXPECT_TRUE(IsValid(ErrorCode::RoomFull));
    // Both numbers sit one past a real code: 223 after NotAuthenticated = 222, and 10 after
    // Disconnected = 9.
    EXPECT_FALSE(IsValid(static_cast<ErrorCode>(223)));
    EXPECT_FALSE(IsValid(static_cast<ErrorCode>(10)));
}

TEST(ErrorCode, KeepsTheWireNumbers) {
    struct Case {
        ErrorCode code;
        int number;
    };
    // The numbers are spelled out instead of taken from the enum, so an enumerator inserted in the
    // middle that shifts one of these fails the test.
    const Case cases[] = {
            {ErrorCode::Ok, 0},
            {ErrorCode::Unknown, 1},
            {ErrorCode::Disconnected, 9},
            {ErrorCode::FrameTooLarge, 100},
            {ErrorCode::InvalidUtf8, 107},
            {ErrorCode::Malformed, 112},
            {ErrorCode::MalformedMessage, 200},
            {ErrorCode::WrongPassword, 211},
            {ErrorCode::NotAuthenticated, 222},
    };
    for (const Case& c : cases) EXPECT_EQ(static_cast<int>(c.code), c.number) << ToString(c.code);
}
