/*
 * Each entry point prints its own line format and flushes that stream, then shares one exit path
 * that runs the fatal hook before std::exit(1).
 */
#include "fatal.h"

#include <cstdio>
#include <cstdlib>

namespace {
FatalHook fatalHook = nullptr;

[[noreturn]] void endProcess()
{
    if (fatalHook)
        fatalHook();
    std::exit(1);  // ordinary exit: buffered output is written out
}
}  // namespace

void setFatalHook(FatalHook hook) { fatalHook = hook; }

void fatalError(const char* message)
{
    std::fprintf(stderr, "error  :  %s\n", message ? message : "");
    // Flushing here matters when the hook does not return, because std::exit is then never reached
    // to write the buffer out.
    std::fflush(stderr);
    endProcess();
}

void fatalClassError(const char* tag, const char* message, const char* detail)
{
    std::fprintf(stderr, "%s, error - %s %s\n", tag ? tag : "", message ? message : "",
                 detail ? detail : "");
    std::fflush(stderr);
    endProcess();
}

void fatalListError(const char* message)
{
    std::fprintf(stdout, "\n%s\n", message ? message : "");
    std::fflush(stdout);
    endProcess();
}

void fatalLine(const char* line)
{
    std::fprintf(stderr, "%s\n", line ? line : "");
    std::fflush(stderr);
    endProcess();
}
