// The vector text form: label, count, label, values.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fatal_unwind.h"
#include "hypervector.h"

// Fatal reports from the reads unwind back to runReader, so text the reader rejects ends only this
// run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    runReader([&] {
        hyperVector v(0);
        // Whitespace is skipped before the end test, so trailing blanks start no further read.
        while (in >> std::ws, !in.eof())
            in >> v;
    });
    return 0;
}
