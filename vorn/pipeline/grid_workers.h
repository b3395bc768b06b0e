// A small pool of threads that split one job into parts. The caller runs
// part 0 itself and returns when every part is done. Used by one thread at a
// time (the thread that processes frames).
#pragma once

#include <functional>

// Tells the processor this thread is waiting busily for another thread's
// store.
inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Runs job(part, parts) for part = 0 … parts - 1, in parallel, and waits.
void runInParts(int parts, const std::function<void(int part, int parts)>& job);
