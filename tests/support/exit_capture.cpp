/*
 * Runs a callback in a forked child whose standard output and error go to two temporary files. The
 * parent waits for the child, records whether it exited with a status or died by a signal, then
 * reads both files back from their start.
 */
#include "exit_capture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {
// The child's writes moved the file offset it shares with the parent, so the file is rewound
// before reading.
std::string readAll(std::FILE* f)
{
    std::string text;
    std::rewind(f);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    return text;
}
}  // namespace

ExitCapture runInChild(const std::function<void()>& body)
{
    ExitCapture result;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (!out || !err)
        std::abort();
    std::fflush(nullptr);  // nothing buffered before the fork may print twice
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fileno(out), STDOUT_FILENO);
        dup2(fileno(err), STDERR_FILENO);
        body();
        // _exit does not flush stdio buffers, so they are flushed first, or text written just
        // before the end would be lost.
        std::fflush(nullptr);
        // _exit skips the handlers and static destructors the child inherited from the test
        // process.
        _exit(0);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (WIFEXITED(wstatus)) {
        result.exited = true;
        result.status = WEXITSTATUS(wstatus);
    } else if (WIFSIGNALED(wstatus)) {
        result.signal = WTERMSIG(wstatus);
    }
    result.out = readAll(out);
    result.err = readAll(err);
    std::fclose(out);
    std::fclose(err);
    return result;
}
