// The staff password tool: hashes a password read from standard input and verifies it again.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

const std::string Tool = std::string(HV_BINARY_DIR) + "/apps/hv-hash-password/hv-hash-password";

// Runs a shell line, returns its first output line and exit status.
std::pair<std::string, int> RunShell(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {"", -1};
    char line[512] = {};
    std::string out = fgets(line, sizeof line, pipe) ? line : "";
    if (!out.empty() && out.back() == '\n') out.pop_back();
    const int status = pclose(pipe);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

}  // namespace

TEST(HashPasswordTool, HashesFromStandardInputAndVerifies) {
    auto [hash, status] = RunShell("printf 'open sesame\\n' | " + Tool);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    EXPECT_EQ(hash.find("open sesame"), std::string::npos);
    EXPECT_EQ(RunShell("printf 'open sesame\\n' | " + Tool + " --verify '" + hash + "'").second, 0);
    EXPECT_EQ(RunShell("printf 'open sesamE\\n' | " + Tool + " --verify '" + hash + "'").second, 1);
    auto [again, status2] = RunShell("printf 'open sesame\\n' | " + Tool);
    EXPECT_EQ(status2, 0);
    EXPECT_NE(again, hash) << "every hash has its own salt";
}

TEST(HashPasswordTool, RefusesAnEmptyInput) { EXPECT_EQ(RunShell(": | " + Tool).second, 2); }
