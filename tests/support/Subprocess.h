// Runs a helper program (python, sox, ...) from a test without a shell: the arguments go to the
// program exactly as given, and its standard output comes back as text.
#pragma once

#include <string>
#include <vector>

namespace alvemorne::test {

struct ProgramResult {
    int exitCode = -1; // -1 when the program could not be started or did not exit normally
    std::string output; // everything it wrote to standard output
};

// Starts argv[0] (a path, not searched on PATH) with the remaining arguments and waits for it.
// Standard error is left connected to the test's, so a failing helper explains itself in the log.
ProgramResult RunProgram(const std::vector<std::string>& argv);

} // namespace alvemorne::test
