#include "fatal_unwind.h"

#include <cstdio>

#include "fatal.h"

namespace {
struct Rejected {};

[[noreturn]] void unwind() { throw Rejected{}; }
}  // namespace

bool runReader(const std::function<void()>& reader)
{
    setFatalHook(unwind);
    try {
        reader();
    } catch (const Rejected&) {
        return false;
    }
    return true;
}
