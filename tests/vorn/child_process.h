// Starts one of the built programs as a child process with extra
// environment variables, its output going to files, and waits for it with
// a generous time-out.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

struct ChildRun {
    bool exited = false;  // ended by itself within the time-out
    int status = -1;
    std::string out;
    std::string err;
};

class ChildProcess {
public:
    // Output goes to files in `workDir`, named after `label`.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::pair<std::string, std::string>>& env,
                 const std::string& workDir, const std::string& label);
    ~ChildProcess();  // kills a child still running

    bool started() const { return pid_ > 0; }
    // Waits up to timeoutSeconds; a child still running then is killed.
    ChildRun wait(double timeoutSeconds);
    // What it has written to standard output so far.
    std::string outputSoFar() const;

private:
    pid_t pid_ = -1;
    std::string outPath_;
    std::string errPath_;
};

// Runs a program to its end (or the time-out).
ChildRun runProgram(const std::string& program, const std::vector<std::string>& args,
                    const std::vector<std::pair<std::string, std::string>>& env,
                    const std::string& workDir, double timeoutSeconds = 120.0);

// Polls `condition` until it holds or timeoutSeconds pass.
template <typename Condition>
bool waitFor(Condition condition, double timeoutSeconds);

std::string makeTemporaryDirectory();
void removeDirectory(const std::string& path);

#include <chrono>
#include <thread>

template <typename Condition>
bool waitFor(Condition condition, double timeoutSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration<double>(timeoutSeconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
