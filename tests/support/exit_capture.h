// Runs a piece of code in a child process and captures how it ended and what
// it printed on each stream, so fatal paths can be checked for their exact
// text on their exact stream.
#pragma once

#include <functional>
#include <string>

struct ExitCapture {
    bool exited = false;  // ended through exit (not a signal)
    int status = -1;      // exit status when exited
    int signal = 0;       // terminating signal otherwise
    std::string out;      // everything written to standard output
    std::string err;      // everything written to standard error
};

// The child ends with status 0 when body returns.
ExitCapture runInChild(const std::function<void()>& body);
