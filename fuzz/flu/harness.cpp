// ".flu" takes: the loader as the viewer runs it (load, re-centre on the
// datum marker, scale to unit size), and its block reader checked against
// the stream reading it stands in for, with small blocks so that numbers
// straddle reads.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "block_text_reader.h"
#include "fatal_unwind.h"
#include "flu_loader.h"
#include "input_file.h"

namespace {
constexpr int datumMarker = 36;  // the viewer's datum

// Floats after three header entries, read by the block reader with the given
// block size and by `std::istream >> float`; both must agree on every value
// and on where they stop.
void compareWithStream(const std::string& path, const std::uint8_t* data, std::size_t size,
                       std::size_t blockSize)
{
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
        std::abort();
    BlockTextReader reader(file, blockSize);
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    std::string word;
    for (int entry = 0; entry < 3; ++entry) {
        const bool words = reader.skipWord() && reader.skipWord();
        long long count = 0;
        const bool integer = words && reader.readInteger(count) == BlockTextReader::Integer::ok;
        if (!integer) {
            std::fclose(file);
            return;
        }
        stream >> word >> word >> word;
    }
    constexpr std::size_t chunk = 7;
    for (;;) {
        float got[chunk];
        std::memset(got, 0, sizeof got);
        const std::size_t n = reader.readFloats(got, chunk);
        for (std::size_t i = 0; i < chunk; ++i) {
            float expected = 0.0f;
            if (!(stream >> expected)) {
                if (i != n)
                    std::abort();  // the block reader read a number the stream could not
                std::fclose(file);
                return;
            }
            if (i >= n || std::memcmp(&got[i], &expected, sizeof expected) != 0)
                std::abort();  // stopped early or read a different value
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = writeInput("t.flu", data, size);
    runReader([&] {
        OXAfluLoader take(path.c_str());
        if (take.numMarkers > 0)
            take.subtractDatum(take.numMarkers > datumMarker ? datumMarker : take.numMarkers - 1);
        take.normalise();
    });
    compareWithStream(path, data, size, 1 + (size > 0 ? data[0] % 13 : 0));
    return 0;
}
