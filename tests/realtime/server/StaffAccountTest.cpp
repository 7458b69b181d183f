// Staff password check values and the staff file the server starts with.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "realtime/server/ServerConfig.h"
#include "realtime/server/StaffAccount.h"
#include "realtime/server/StaffPassword.h"

namespace hvtest {
namespace {

using namespace realtime;

// Covers the hash from both sides: what HashStaffPassword makes must be recognised and verified,
// while near misses, clear text and damaged hashes must not.
TEST(StaffPassword, HashesAreSaltedAndCheckedAgainstTheTypedPassword) {
    const std::string hash = HashStaffPassword("correct horse");
    ASSERT_TRUE(IsStaffPasswordHash(hash));
    EXPECT_EQ(hash.find("correct horse"), std::string::npos);
    EXPECT_NE(HashStaffPassword("correct horse"), hash);  // a fresh salt each time
    EXPECT_TRUE(VerifyStaffPassword(hash, "correct horse"));
    // The trailing space counts: the typed password is compared as it is, without trimming.
    EXPECT_FALSE(VerifyStaffPassword(hash, "correct horse "));
    EXPECT_FALSE(VerifyStaffPassword(hash, ""));
    EXPECT_FALSE(VerifyStaffPassword("correct horse", "correct horse"));  // a clear value never matches
    // The right prefix alone is not enough, and neither is a real hash cut in half on the next
    // line; a value damaged in the file is thus caught when it is checked, before anyone logs in.
    EXPECT_FALSE(IsStaffPasswordHash("$argon2id$nonsense"));
    EXPECT_FALSE(IsStaffPasswordHash(hash.substr(0, hash.size() / 2)));
}

// A staff file on disk for the length of a test.
class TempStaffFile {
public:
    explicit TempStaffFile(const std::string& text) {
        // The object's address goes into the name, so two files alive at the same time in this
        // process get different paths.
        m_path = (std::filesystem::temp_directory_path() /
                  ("hv-staff-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".json"))
                         .string();
        // The stream is a temporary that is closed at the end of this statement, so the text is on
        // disk before the constructor returns and a loader can read it.
        std::ofstream(m_path, std::ios::binary) << text;
    }
    ~TempStaffFile() { std::remove(m_path.c_str()); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Nothing is escaped, so the arguments must not contain quotes or backslashes.
std::string AccountJson(const std::string& name, const std::string& role, const std::string& hash) {
    return "{\"name\": \"" + name + "\", \"role\": \"" + role + "\", \"passwordHash\": \"" + hash + "\"}";
}

TEST(StaffFile, AGoodFileGivesItsAccounts) {
    // Both accounts share this hash: names have to differ, hashes do not.
    const std::string hash = HashStaffPassword("right");
    TempStaffFile file("{\"accounts\": [" + AccountJson("Warden", "Moderator", hash) + ", " +
                       AccountJson("Chief", "Admin", hash) + "]}");
    auto accounts = LoadStaffFile(file.path());
    ASSERT_TRUE(accounts.ok()) << accounts.error().message;
    ASSERT_EQ(accounts.value().size(), 2u);
    EXPECT_EQ(accounts.value()[0], (StaffAccount{"Warden", "Moderator", hash}));
    EXPECT_EQ(accounts.value()[1].role, "Admin");
    ServerConfig config;
    // Accounts that the loader accepts must also pass the config's own validation, which the
    // server's start depends on.
    config.staffAccounts = accounts.value();
    EXPECT_TRUE(config.Validate().empty());
}

TEST(StaffFile, BadFilesFailWithAMessageThatNamesTheProblemAndNeverThePassword) {
    const std::string hash = HashStaffPassword("right");
    // The text is the whole file, and the expected part is searched for in the error message.
    struct Case {
        const char* name;
        std::string text;
        std::string expected;  // in the error
    };
    // "hunter2" stands where a password could slip into a file. Errors in the JSON shape are
    // reported under "accounts[i]", errors in an account's content under "staffAccounts[i]", the
    // name config validation uses. A repeated name is blamed on the later entry, here index 1,
    // even though the roles differ.
    const std::vector<Case> cases = {
            {"NotJson", "{\"accounts\": [ hunter2", "not JSON"},
            {"NotAnObject", "[]", "\"accounts\" list"},
            {"NoAccounts", "{\"staff\": []}", "\"accounts\" list"},
            {"EntryNotAnObject", "{\"accounts\": [\"hunter2\"]}", "accounts[0]: must be an object"},
            {"NoHash", "{\"accounts\": [{\"name\": \"W\", \"role\": \"Admin\"}]}", "accounts[0].passwordHash"},
            {"HashNotText", "{\"accounts\": [{\"name\": \"W\", \"role\": \"Admin\", \"passwordHash\": 7}]}",
             "accounts[0].passwordHash: must be a text"},
            {"PasswordInTheClear", "{\"accounts\": [" + AccountJson("W", "Admin", "hunter2") + "]}",
             "staffAccounts[0].passwordHash: not an Argon2id hash"},
            {"OtherHashKind", "{\"accounts\": [" + AccountJson("W", "Admin", "$2b$10$hunter2hunter2hunter2") + "]}",
             "not an Argon2id hash"},
            {"NoName", "{\"accounts\": [" + AccountJson("", "Admin", hash) + "]}", "staffAccounts[0].name"},
            {"NoRole", "{\"accounts\": [" + AccountJson("W", "", hash) + "]}", "staffAccounts[0].role"},
            {"TwiceTheName",
             "{\"accounts\": [" + AccountJson("W", "Admin", hash) + ", " + AccountJson("W", "Moderator", hash) + "]}",
             "staffAccounts[1].name = 'W': names an earlier account too"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempStaffFile file(c.text);
        auto accounts = LoadStaffFile(file.path());
        // Fatal on failure, because the error is read next.
        ASSERT_FALSE(accounts.ok());
        EXPECT_EQ(accounts.error().code, ErrorCode::InvalidConfig);
        const std::string& message = accounts.error().message;
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        EXPECT_NE(message.find(file.path()), std::string::npos) << "names the file: " << message;
        // Checked for all cases, also those without the word, so a message that quotes its input
        // fails wherever the password stood.
        EXPECT_EQ(message.find("hunter2"), std::string::npos) << "echoes a secret: " << message;
    }
    auto missing = LoadStaffFile("/nonexistent/hv-staff.json");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("cannot be read"), std::string::npos) << missing.error().message;
}

TEST(StaffFile, ConfigValidationRefusesAccountsWithoutAHash) {
    ServerConfig config;
    config.staffAccounts = {{"Warden", "Moderator", "right"}};
    const auto problems = config.Validate();
    // Exactly one problem, so the checks on problems[0] look at the whole outcome.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("staffAccounts[0].passwordHash"), std::string::npos) << problems[0];
    EXPECT_EQ(problems[0].find("right"), std::string::npos) << problems[0];
    // With the accounts gone, the zero login limit is the only bad value left, and it is refused
    // even when nobody could log in.
    config.staffAccounts.clear();
    config.staffLoginsPerMinute = 0;
    EXPECT_FALSE(config.Validate().empty());
}

}  // namespace
}  // namespace hvtest
