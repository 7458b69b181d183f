// hv-hash-password: makes the stored value of a staff account password (the "passwordHash" of an account in the
// file hv-server reads with --staff-file).
// The password is read from standard input, never from the command line, where other users could see it.
#include <cstdio>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "realtime/server/StaffPassword.h"

int main(int argc, char** argv) {
    CLI::App app{"hv-hash-password: reads a staff password from standard input (one line) and prints the salted "
                 "Argon2id hash to store in the staff file of hv-server (--staff-file)"};
    bool verify = false;
    std::string stored;
    app.add_option("--verify", stored,
                   "instead of hashing, check the password read from standard input against "
                   "this stored hash (exit 0 when it matches, 1 otherwise)");
    CLI11_PARSE(app, argc, argv);
    verify = !stored.empty();

    std::string password;
    if (!std::getline(std::cin, password) || password.empty()) {
        std::fprintf(stderr, "hv-hash-password: no password on standard input\n");
        return 2;
    }
    if (!password.empty() && password.back() == '\r') password.pop_back();

    if (verify) {
        const bool ok = realtime::VerifyStaffPassword(stored, password);
        std::printf("%s\n", ok ? "match" : "no match");
        return ok ? 0 : 1;
    }
    const std::string hash = realtime::HashStaffPassword(password);
    if (hash.empty()) {
        std::fprintf(stderr, "hv-hash-password: hashing failed\n");
        return 1;
    }
    std::printf("%s\n", hash.c_str());
    return 0;
}
