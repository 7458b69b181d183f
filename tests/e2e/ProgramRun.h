#pragma once
// Runs a program of the build as a user would, for the end-to-end tests.
#include <string>
#include <vector>

namespace hve2e {

struct ProgramRun {
    int status = -1;     // exit status; -1 when it could not start or did not exit normally
    std::string errors;  // what it wrote to standard error
};

/// Runs args[0] with the arguments, standard output discarded, and waits for it to end.
ProgramRun RunProgram(const std::vector<std::string>& args);

inline std::string MatchBinary() { return std::string(HV_BINARY_DIR) + "/apps/hv-match/hv-match"; }

}  // namespace hve2e
