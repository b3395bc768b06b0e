/*
 * Loads a bitmap into memory after its 14-byte file header, then checks the info header, colour
 * masks, palette and pixel block against the buffer's length before exposing pointers into that
 * buffer. readBitmap makes the cheap checks that return false quietly. It then hands the buffer
 * and the file header's pixel offset to parseInfo, which rejects anything inconsistent through
 * fatalError. Top-down images are flipped in place, so pixelColour can treat row 0 as the bottom
 * row.
 */
#include "bitmap_reader.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "fatal.h"

namespace {

constexpr long fileHeaderSize = 14;
constexpr long infoHeaderSize = 40;
// Far beyond any texture the viewer can use; keeps a hostile size field from
// turning into a huge allocation.
constexpr long maxFileSize = 64L * 1024 * 1024;
// Capping each side keeps width * bits / 8 and the row count small, so the int casts at the end
// cannot overflow.
constexpr std::int64_t maxSide = 16384;

std::uint32_t read32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t read16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

[[noreturn]] void reject(const char* fileName, const std::string& reason)
{
    const std::string message = std::string("bitmap ") + fileName + ": " + reason;
    fatalError(message.c_str());
}

class OpenFile {
public:
    explicit OpenFile(const char* name) : file(std::fopen(name, "rb")) {}
    ~OpenFile()
    {
        if (file)
            std::fclose(file);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    std::FILE* file;
};

// Checks every field the reader relies on against the bytes that are really
// there, then points `out` into its buffer. Faults end the program.
void parseInfo(const char* fileName, std::uint32_t pixelOffset, BitmapData& out)
{
    const std::int64_t available = static_cast<std::int64_t>(out.buffer.size());
    const std::uint8_t* info = out.buffer.data();
    if (available < infoHeaderSize)
        reject(fileName, "info header truncated (" + std::to_string(available) + " of 40 bytes)");
    const std::uint32_t headerSize = read32(info);
    if (headerSize < infoHeaderSize)
        reject(fileName, "unsupported info header size " + std::to_string(headerSize));
    if (headerSize > available)
        reject(fileName, "info header size " + std::to_string(headerSize) + " runs past the end of the file");

    // Width and height are stored signed; converting through int32 first lets a negative height
    // mark a top-down image.
    const std::int64_t width = static_cast<std::int32_t>(read32(info + 4));
    const std::int64_t signedHeight = static_cast<std::int32_t>(read32(info + 8));
    const int bits = read16(info + 14);
    const std::uint32_t compression = read32(info + 16);
    const std::uint32_t colours = read32(info + 32);
    const std::int64_t height = signedHeight < 0 ? -signedHeight : signedHeight;

    if (width <= 0 || signedHeight == 0)
        reject(fileName, "bad image size " + std::to_string(width) + "x" + std::to_string(signedHeight));
    if (width > maxSide || height > maxSide)
        reject(fileName, "image too large " + std::to_string(width) + "x" + std::to_string(height));
    if (bits != 8 && bits != 24 && bits != 32)
        reject(fileName, "unsupported bits per pixel " + std::to_string(bits));

    // Colour masks follow a 40-byte header, or lie inside a longer one.
    std::int64_t afterHeader = headerSize;
    // Compression 3 is accepted only with 32-bit pixels and the masks checked below; any other
    // nonzero compression is rejected.
    if (compression == 3 && bits == 32) {
        // The masks are read at buffer offsets 40 to 51 whatever the header size, so those 12
        // bytes must be present.
        if (available < infoHeaderSize + 12)
            reject(fileName, "colour masks run past the end of the file");
        if (read32(info + 40) != 0x00FF0000u || read32(info + 44) != 0x0000FF00u ||
            read32(info + 48) != 0x000000FFu)
            reject(fileName, "unsupported colour masks");
        // With a 40-byte header the masks follow it, so the palette and pixel checks start 12
        // bytes later; a longer header already holds them.
        if (headerSize == infoHeaderSize)
            afterHeader += 12;
    } else if (compression != 0) {
        reject(fileName, "compressed bitmaps are not supported (compression " + std::to_string(compression) + ")");
    }

    std::int64_t paletteEntries = 0;
    if (bits == 8) {
        // Zero means the full 256-entry palette; a larger count is rejected.
        paletteEntries = colours == 0 ? 256 : colours;
        if (colours > 256)
            reject(fileName, "bad colours-used " + std::to_string(colours));
    }
    // Entries are 4 bytes each, so 256 entries after a 40-byte header end at buffer byte 1064.
    const std::int64_t paletteEnd = afterHeader + 4 * paletteEntries;
    if (paletteEnd > available)
        reject(fileName, "palette runs past the end of the file");

    // The pixel-data offset counts from the start of the file.
    const std::int64_t pixelStart = static_cast<std::int64_t>(pixelOffset) - fileHeaderSize;
    if (pixelStart < paletteEnd || pixelStart > available)
        reject(fileName, "bad pixel data offset " + std::to_string(pixelOffset));

    // Rows are padded to 4 bytes: a 3-pixel 24-bit row holds 9 bytes and is stored in 12.
    const std::int64_t rowBytes = (width * bits / 8 + 3) / 4 * 4;
    const std::int64_t needed = rowBytes * height;
    // Subtracting on the right avoids overflow; pixelStart is already known to lie within the
    // buffer.
    if (needed > available - pixelStart)
        reject(fileName, "truncated pixel data (" + std::to_string(needed) + " bytes needed, " +
                             std::to_string(available - pixelStart) + " present)");

    std::uint8_t* pixels = out.buffer.data() + pixelStart;
    if (bits == 8) {
        // Every index is checked here, so pixelColour can read the palette without a bounds test.
        for (std::int64_t row = 0; row < height; ++row)
            for (std::int64_t column = 0; column < width; ++column) {
                const int index = pixels[row * rowBytes + column];
                if (index >= paletteEntries)
                    reject(fileName, "palette index " + std::to_string(index) + " out of range (" +
                                         std::to_string(paletteEntries) + " colours)");
            }
    }
    // Top-down files are turned over here so that everything after reads
    // bottom row first.
    if (signedHeight < 0) {
        // Swaps rows pairwise from both ends; with an odd height the middle row stays where it is.
        for (std::int64_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
            for (std::int64_t i = 0; i < rowBytes; ++i)
                std::swap(pixels[top * rowBytes + i], pixels[bottom * rowBytes + i]);
    }

    out.header = info;
    out.palette = bits == 8 ? info + afterHeader : nullptr;
    out.pixels = pixels;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.bitsPerPixel = bits;
    out.colorsUsed = static_cast<int>(paletteEntries);
    out.rowBytes = static_cast<int>(rowBytes);
}

}  // namespace

const std::uint8_t* BitmapData::pixelColour(int column, int row) const
{
    const std::uint8_t* p = pixels + static_cast<std::size_t>(row) * rowBytes;
    if (bitsPerPixel == 8)
        return palette + 4 * p[column];
    return p + static_cast<std::size_t>(column) * (bitsPerPixel / 8);
}

bool readBitmap(const char* fileName, BitmapData& out)
{
    out = BitmapData();
    if (fileName == nullptr || *fileName == '\0')
        return false;
    OpenFile f(fileName);
    if (!f.file)
        return false;
    if (std::fseek(f.file, 0, SEEK_END) != 0)
        return false;
    const long size = std::ftell(f.file);
    // A file no longer than the file header has no info header, and is treated like a missing
    // file.
    if (size <= fileHeaderSize || std::fseek(f.file, 0, SEEK_SET) != 0)
        return false;
    std::uint8_t fileHeader[fileHeaderSize];
    if (std::fread(fileHeader, 1, sizeof fileHeader, f.file) != sizeof fileHeader)
        return false;
    // A wrong signature returns false quietly; only files that claim to be bitmaps are held to the
    // fatal checks below.
    if (read16(fileHeader) != 0x4D42)
        return false;

    if (size > maxFileSize)
        reject(fileName, "file too large (" + std::to_string(size) + " bytes)");
    out.buffer.resize(static_cast<std::size_t>(size - fileHeaderSize));
    if (std::fread(out.buffer.data(), 1, out.buffer.size(), f.file) != out.buffer.size())
        reject(fileName, "read error");
    parseInfo(fileName, read32(fileHeader + 10), out);
    return true;
}
