/*
 * Starts a program with posix_spawn, sends its standard output to /dev/null and its standard error
 * to a temporary file, waits for it to end and returns the exit status with the text of that file.
 */
#include "tests/e2e/ProgramRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

extern char** environ;

namespace hve2e {

ProgramRun RunProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // The pointers borrow the strings of args, which outlive the child's start; the list must end
    // with a null pointer.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string errorsPath = ::testing::TempDir() + "hv-e2e-stderr-" + std::to_string(getpid()) + ".txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ProgramRun run;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The status is still -1 here, which tells the caller that nothing ran.
    if (spawned != 0) return run;
    int status = 0;
    // A program killed by a signal has no exit status and also keeps -1.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    std::ifstream in(errorsPath);
    std::ostringstream text;
    text << in.rdbuf();
    run.errors = text.str();
    std::remove(errorsPath.c_str());
    return run;
}

}  // namespace hve2e
