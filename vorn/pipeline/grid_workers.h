// A small pool of threads that split one job into parts. The caller runs
// part 0 itself and returns when every part is done. Used by one thread at a
// time (the thread that processes frames).
#pragma once

#include <functional>

// Runs job(part, parts) for part = 0 … parts - 1, in parallel, and waits.
void runInParts(int parts, const std::function<void(int part, int parts)>& job);
