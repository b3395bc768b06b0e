// Bitmaps with their companion alpha files: the bytes of the colour file,
// optionally followed by the separator below and the bytes of its
// ".alpha.bmp". Runs what the texture loader runs before anything reaches
// OpenGL: the bitmap reader on the colour file, then the alpha file's reading
// and the palette expansion or alpha merge. Rescaling and upload need a GL
// context and are not fuzzed here.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "bitmap_reader.h"
#include "fatal_unwind.h"
#include "input_file.h"
#include "texture_loader.h"

namespace {
const char separator[] = "--alpha--";
constexpr std::size_t separatorSize = sizeof separator - 1;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::uint8_t* end = data + size;
    const std::uint8_t* cut = std::search(data, end, separator, separator + separatorSize);
    const std::string colour = writeInput("t.bmp", data, static_cast<std::size_t>(cut - data));
    if (cut == end)
        removeInput("t.alpha.bmp");
    else
        writeInput("t.alpha.bmp", cut + separatorSize, static_cast<std::size_t>(end - cut) - separatorSize);

    runReader([&] {
        BitmapData bitmap;
        if (!readBitmap(colour.c_str(), bitmap))
            return;
        TextureSource source;
        gatherTextureSource(bitmap, colour.c_str(), source);
        if (source.pixels == nullptr)
            return;
        // Every byte the scaler would read must lie inside the picture.
        const int components = source.hasAlpha ? 4 : 3;
        const std::size_t row = (static_cast<std::size_t>(bitmap.width) * components + 3) / 4 * 4;
        unsigned sum = 0;
        for (std::size_t i = 0; i < row * static_cast<std::size_t>(bitmap.height); ++i)
            sum += source.pixels[i];
        volatile unsigned keep = sum;
        (void)keep;
    });
    return 0;
}
