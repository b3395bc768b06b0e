#include "fatal_unwind.h"

#include "fatal.h"

namespace {
struct Rejected {};

[[noreturn]] void unwind() { throw Rejected{}; }

// Sets the unwinding hook for one reader run and takes it away again, so a
// fatal report outside a reader run still ends the process (and is seen).
class HookScope {
public:
    HookScope() { setFatalHook(unwind); }
    ~HookScope() { setFatalHook(nullptr); }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;
};
}  // namespace

bool runReader(const std::function<void()>& reader)
{
    const HookScope scope;
    try {
        reader();
    } catch (const Rejected&) {
        return false;
    }
    return true;
}
