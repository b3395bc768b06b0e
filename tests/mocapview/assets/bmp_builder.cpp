/*
 * Test helpers that write bitmap files byte by byte, patch fields inside them, and manage
 * temporary folders and captured output. buildBmp lays out the 14-byte file header, a 40-byte info
 * header padded with zeros to infoSize, the palette and the pixel rows with 4-byte row padding.
 * patch16 and patch32 then overwrite little-endian fields to make damaged files. ScratchFolder
 * creates a unique directory and removes it with its contents, StdoutCapture redirects standard
 * output into a temporary file until text is first called, and runFatalInChild makes fatal errors
 * exit the child with status 1.
 */
#include "bmp_builder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "fatal.h"

namespace {
// Low byte first, the little-endian order of bitmap fields.
void put16(std::vector<std::uint8_t>& b, unsigned v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
}  // namespace

void patch32(std::vector<std::uint8_t>& file, std::size_t offset, std::uint32_t value)
{
    // at throws if the field would run past the end, so a patch never writes outside the vector.
    for (int i = 0; i < 4; ++i)
        file.at(offset + i) = (value >> (8 * i)) & 0xFF;
}

void patch16(std::vector<std::uint8_t>& file, std::size_t offset, std::uint16_t value)
{
    file.at(offset) = value & 0xFF;
    file.at(offset + 1) = value >> 8;
}

std::vector<std::uint8_t> buildBmp(const BmpLayout& s)
{
    // A negative height marks a top-down file; row counts and sizes use its magnitude.
    const int height = s.height < 0 ? -s.height : s.height;
    const int bytesPerPixel = s.bitsPerPixel / 8 > 0 ? s.bitsPerPixel / 8 : 1;
    // Rounds each row up to 4 bytes: width 3 at 24 bits gives 9 bytes, stored as 12.
    const std::uint32_t rowBytes = (s.width * bytesPerPixel + 3) / 4 * 4;
    const std::uint32_t paletteBytes = 4 * static_cast<std::uint32_t>(s.palette.size());
    // Pixels follow the file header, the info header and 4 bytes per palette entry: 54 for a
    // 40-byte header with no palette.
    const std::uint32_t offset = 14 + s.infoSize + paletteBytes;

    std::vector<std::uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    put32(b, offset + rowBytes * height);
    put32(b, 0);
    put32(b, offset);
    put32(b, s.infoSize);
    put32(b, s.width);
    // Written as its two's-complement bit pattern, so negative heights are kept.
    put32(b, static_cast<std::uint32_t>(s.height));
    put16(b, 1);
    put16(b, s.bitsPerPixel);
    put32(b, s.compression);
    put32(b, rowBytes * height);
    // 2835 pixels per metre, about 72 dots per inch, in both directions.
    put32(b, 2835);
    put32(b, 2835);
    put32(b, s.coloursUsed);
    put32(b, 0);
    // The fields above fill exactly 40 bytes; longer headers such as 108 or 124 get zeros after
    // them.
    while (b.size() < 14 + s.infoSize)
        b.push_back(0);
    for (const Bgra& p : s.palette) {
        b.push_back(p.b);
        b.push_back(p.g);
        b.push_back(p.r);
        b.push_back(0);
    }
    for (int stored = 0; stored < height; ++stored) {
        // Top-down files store the top picture row first.
        const int row = s.height < 0 ? height - 1 - stored : stored;
        std::size_t written = 0;
        for (int x = 0; x < s.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(row) * s.width + x;
            if (s.bitsPerPixel == 8) {
                // Missing indices or pixels are written as zero, so a layout may supply fewer
                // values than width times height.
                b.push_back(i < s.indices.size() ? s.indices[i] : 0);
                written += 1;
            } else {
                const Bgra p = i < s.pixels.size() ? s.pixels[i] : Bgra{0, 0, 0, 0};
                b.push_back(p.b);
                b.push_back(p.g);
                b.push_back(p.r);
                written += 3;
                if (bytesPerPixel == 4) {
                    b.push_back(p.a);
                    written += 1;
                }
            }
        }
        for (; written < rowBytes; ++written)
            b.push_back(0xEE);  // padding the reader must skip
    }
    return b;
}

ScratchFolder::ScratchFolder()
{
    // mkdtemp replaces the XXXXXX in place and creates the directory; any failure aborts the test
    // binary.
    std::string pattern = (std::filesystem::temp_directory_path() / "assetsXXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    folder = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // Errors are ignored so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::string ScratchFolder::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
{
    const std::string full = path(name);
    std::FILE* f = std::fopen(full.c_str(), "wb");
    if (!f)
        std::abort();
    // An empty vector produces a zero-length file.
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return full;
}

StdoutCapture::StdoutCapture()
{
    // Flushing first keeps output that was already buffered out of the capture.
    std::fflush(stdout);
    file = std::tmpfile();
    savedFd = dup(STDOUT_FILENO);
    // The standard output descriptor now refers to the temporary file; savedFd keeps the original
    // for text to restore.
    dup2(fileno(file), STDOUT_FILENO);
}

std::string StdoutCapture::text()
{
    // Only the first call restores standard output and reads the capture; later calls, including
    // the destructor's, return the stored text.
    if (!done) {
        // Flushing before restoring makes buffered output reach the capture file rather than the
        // terminal.
        std::fflush(stdout);
        dup2(savedFd, STDOUT_FILENO);
        close(savedFd);
        std::rewind(file);
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            captured.append(buffer, n);
        std::fclose(file);
        done = true;
    }
    return captured;
}

StdoutCapture::~StdoutCapture() { text(); }

ExitCapture runFatalInChild(const std::function<void()>& body)
{
    return runInChild([&] {
        // Set inside the child only, so a fatal error flushes all streams and exits with status 1
        // without running the rest of the test, and the parent can compare status and output.
        setFatalHook([] {
            std::fflush(nullptr);
            _exit(1);
        });
        body();
    });
}
