// The system's one error path for programming and data errors: print one
// diagnostic line and end the process with status 1. Nothing recovers.
#pragma once

[[noreturn]] void fatalError(const char* message);
[[noreturn]] void fatalClassError(const char* tag, const char* message, const char* detail = nullptr);
[[noreturn]] void fatalListError(const char* message);
// The plain form: the line as it is on the error stream, then status 1.
[[noreturn]] void fatalLine(const char* line);

// A hook run after the diagnostic is printed and before the process exits.
// The programs never set it; a fuzz harness sets one that unwinds back to
// itself, so that a clean rejection of bad input is not counted as a crash.
// If the hook returns, the process exits as usual.
using FatalHook = void (*)();
void setFatalHook(FatalHook hook);
