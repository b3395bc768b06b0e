/*
 * Tests readBitmap and the texture loader against bitmap files that buildBmp writes into a scratch
 * folder. Valid files at 8, 24 and 32 bits per pixel are read back and checked pixel by pixel.
 * Missing, empty or wrongly signed files must make readBitmap return false silently, while
 * LoadTexture ends the program on the same kinds of file. A table of damaged headers, the palette
 * faults and a damaged alpha file each run in a child process through runFatalInChild, and the
 * exact one-line message on standard error is compared.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "bitmap_reader.h"
#include "bmp_builder.h"
#include "exit_capture.h"
#include "texture_loader.h"

namespace {

// Pixel i has blue i and green 10 * i, so each pixel can be identified from its colour. At 8 bits
// the palette holds the same six colours and pixel i uses index i, so reading through the palette
// must give the same values as the direct depths.
BmpLayout small(int bits)
{
    BmpLayout s;
    s.width = 3;
    s.height = 2;
    s.bitsPerPixel = bits;
    for (int i = 0; i < 6; ++i)
        s.pixels.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(10 * i), 50, 9});
    if (bits == 8) {
        s.coloursUsed = 6;
        for (int i = 0; i < 6; ++i) {
            s.palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(10 * i), 50, 0});
            s.indices.push_back(static_cast<std::uint8_t>(i));
        }
    }
    return s;
}

TEST(BitmapReading, ReadsEachSupportedDepthAndSkipsRowPadding)
{
    ScratchFolder folder;
    for (int bits : {8, 24, 32}) {
        const std::string file = folder.write("small.bmp", buildBmp(small(bits)));
        BitmapData b;
        ASSERT_TRUE(readBitmap(file.c_str(), b)) << bits;
        EXPECT_EQ(b.width, 3);
        EXPECT_EQ(b.height, 2);
        EXPECT_EQ(b.bitsPerPixel, bits);
        // Rows are padded to a multiple of 4 bytes: three pixels take 3, 9 and 12 bytes at the
        // three depths and are stored as 4, 12 and 12.
        EXPECT_EQ(b.rowBytes, (3 * bits / 8 + 3) / 4 * 4);
        EXPECT_EQ(b.header, b.buffer.data());
        EXPECT_EQ(b.palette != nullptr, bits == 8);
        for (int i = 0; i < 6; ++i) {
            // pixelColour takes x first, so i % 3 and i / 3 step through two rows of three.
            const std::uint8_t* c = b.pixelColour(i % 3, i / 3);
            EXPECT_EQ(c[0], i) << bits << " bits, pixel " << i;
            EXPECT_EQ(c[1], 10 * i);
            EXPECT_EQ(c[2], 50);
        }
    }
}

TEST(BitmapReading, PaletteWithColoursUsedZeroHoldsTheFull256Entries)
{
    ScratchFolder folder;
    BmpLayout s = small(8);
    // A colours-used value of 0 means 256 entries, so the pixel data must start 256 * 4 = 1024
    // bytes after the palette.
    s.coloursUsed = 0;
    s.palette.resize(256, Bgra{1, 2, 3, 0});
    const std::string file = folder.write("p.bmp", buildBmp(s));
    BitmapData b;
    ASSERT_TRUE(readBitmap(file.c_str(), b));
    EXPECT_EQ(b.colorsUsed, 256);
    EXPECT_EQ(b.pixels, b.palette + 1024);
    EXPECT_EQ(b.pixelColour(1, 0)[1], 10);
}

TEST(BitmapReading, LongerInfoHeaderIsReadThroughThePixelOffset)
{
    ScratchFolder folder;
    BmpLayout s = small(24);
    s.infoSize = 124;  // the newest Windows header
    const std::string file = folder.write("v5.bmp", buildBmp(s));
    BitmapData b;
    ASSERT_TRUE(readBitmap(file.c_str(), b));
    EXPECT_EQ(b.pixelColour(2, 1)[0], 5);
}

TEST(BitmapReading, ThirtyTwoBitColourMasksInTheStandardOrderAreAccepted)
{
    ScratchFolder folder;
    BmpLayout s = small(32);
    s.infoSize = 108;
    s.compression = 3;
    std::vector<std::uint8_t> bytes = buildBmp(s);
    // The red, green and blue mask fields follow the first 40 bytes of the info header; infoSize
    // 108 makes room for them. Pixel (1, 1) is pixel 4, whose green is 40.
    patch32(bytes, 14 + 40, 0x00FF0000);
    patch32(bytes, 14 + 44, 0x0000FF00);
    patch32(bytes, 14 + 48, 0x000000FF);
    const std::string file = folder.write("masks.bmp", bytes);
    BitmapData b;
    ASSERT_TRUE(readBitmap(file.c_str(), b));
    EXPECT_EQ(b.pixelColour(1, 1)[1], 40);
}

TEST(BitmapReading, MissingShortOrUnsignedFilesAreNotFoundQuietly)
{
    ScratchFolder folder;
    std::vector<std::uint8_t> notBm = buildBmp(small(24));
    // Only the signature changes, so nothing but the signature check can reject this file.
    notBm[0] = 'P';
    const std::vector<std::uint8_t> whole = buildBmp(small(24));
    const std::string cases[] = {
        folder.path("absent.bmp"),
        folder.write("empty.bmp", {}),
        folder.write("fourteen.bmp", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 14)),
        folder.write("png.bmp", notBm),
        folder.path(""),
        "",
    };
    for (const std::string& file : cases) {
        BitmapData b;
        // Exit status 3 means readBitmap returned false, 1 means the fatal hook ran, and 7 means
        // the file was wrongly accepted. Flushing before _exit makes any buffered output reach the
        // capture, so the empty-output check would see it.
        const ExitCapture r = runFatalInChild([&] {
            const bool found = readBitmap(file.c_str(), b);
            std::fflush(nullptr);
            _exit(found ? 7 : 3);
        });
        EXPECT_EQ(r.status, 3) << file;
        EXPECT_EQ(r.out + r.err, "") << file;
    }
}

TEST(TextureFatal, MissingShortOrUnsignedColourFileEndsTheProgram)
{
    ScratchFolder folder;
    std::vector<std::uint8_t> notBm = buildBmp(small(24));
    // The second byte changes, giving "BA", so the check must cover both signature bytes.
    notBm[1] = 'A';
    const std::string cases[] = {folder.path("face_0.bmp"), folder.write("short.bmp", {'B', 'M', 0, 0}),
                                 folder.write("wrong.bmp", notBm)};
    for (const std::string& file : cases) {
        // Unlike readBitmap, LoadTexture treats an unreadable colour file as fatal. It first
        // prints the file name on standard output.
        const ExitCapture r = runFatalInChild([&] {
            TextureLoader loader;
            loader.LoadTexture(file.c_str(), false);
        });
        EXPECT_TRUE(r.exited) << file;
        EXPECT_EQ(r.status, 1) << file;
        EXPECT_EQ(r.out, "Loading texture " + file + "\n");
        EXPECT_EQ(r.err, "error  :  LoadTexture - cant find texture\n");
    }
}

// A damaged or hostile file that starts with "BM": one line naming the file
// and the fault, status 1, whether it is the colour file or its alpha file.
struct Damage {
    // Serves both as the test's display name and as the expected text after the file name.
    const char* reason;
    // Edits a valid 4 by 4, 24-bit file in place.
    void (*apply)(std::vector<std::uint8_t>& file);
};

// Lets gtest print a parameter by its reason instead of as raw bytes.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.reason; }

// Field offsets are 10 for the pixel offset, 14 for the info size, 18 for width, 22 for height, 28
// for bits per pixel and 30 for compression. The base file has 54 header bytes and four 12-byte
// rows, 48 pixel bytes in all. Resizing to 34 keeps 20 of the 40 info bytes, an offset of 54 + 24
// leaves 24 pixel bytes, and height 300 needs 300 * 12 = 3600.
const Damage corpus[] = {
    {"info header truncated (20 of 40 bytes)", [](std::vector<std::uint8_t>& f) { f.resize(34); }},
    {"unsupported info header size 12", [](std::vector<std::uint8_t>& f) { patch32(f, 14, 12); }},
    {"info header size 4000 runs past the end of the file", [](std::vector<std::uint8_t>& f) { patch32(f, 14, 4000); }},
    {"bad image size 0x4", [](std::vector<std::uint8_t>& f) { patch32(f, 18, 0); }},
    {"bad image size -3x4", [](std::vector<std::uint8_t>& f) { patch32(f, 18, static_cast<std::uint32_t>(-3)); }},
    {"bad image size 4x0", [](std::vector<std::uint8_t>& f) { patch32(f, 22, 0); }},
    {"image too large 4x2147483648",
     [](std::vector<std::uint8_t>& f) { patch32(f, 22, 0x80000000u); }},
    {"image too large 2147483647x4", [](std::vector<std::uint8_t>& f) { patch32(f, 18, 0x7FFFFFFF); }},
    {"image too large 4x100000", [](std::vector<std::uint8_t>& f) { patch32(f, 22, 100000); }},
    {"unsupported bits per pixel 16", [](std::vector<std::uint8_t>& f) { patch16(f, 28, 16); }},
    {"unsupported bits per pixel 1", [](std::vector<std::uint8_t>& f) { patch16(f, 28, 1); }},
    {"unsupported bits per pixel 0", [](std::vector<std::uint8_t>& f) { patch16(f, 28, 0); }},
    {"compressed bitmaps are not supported (compression 1)", [](std::vector<std::uint8_t>& f) { patch32(f, 30, 1); }},
    {"compressed bitmaps are not supported (compression 3)", [](std::vector<std::uint8_t>& f) { patch32(f, 30, 3); }},
    {"bad pixel data offset 4000000000", [](std::vector<std::uint8_t>& f) { patch32(f, 10, 4000000000u); }},
    {"bad pixel data offset 20", [](std::vector<std::uint8_t>& f) { patch32(f, 10, 20); }},
    {"bad pixel data offset 0", [](std::vector<std::uint8_t>& f) { patch32(f, 10, 0); }},
    {"truncated pixel data (48 bytes needed, 40 present)", [](std::vector<std::uint8_t>& f) { f.resize(f.size() - 8); }},
    {"truncated pixel data (48 bytes needed, 24 present)", [](std::vector<std::uint8_t>& f) { patch32(f, 10, 54 + 24); }},
    {"truncated pixel data (3600 bytes needed, 48 present)", [](std::vector<std::uint8_t>& f) { patch32(f, 22, 300); }},
};

class DamagedBitmap : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedBitmap, EndsWithOneLineNamingTheFileAndTheFault)
{
    ScratchFolder folder;
    BmpLayout s;
    s.width = 4;
    s.height = 4;
    s.bitsPerPixel = 24;
    std::vector<std::uint8_t> bytes = buildBmp(s);
    GetParam().apply(bytes);
    const std::string file = folder.write("damaged.bmp", bytes);
    const ExitCapture r = runFatalInChild([&] {
        BitmapData b;
        readBitmap(file.c_str(), b);
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error  :  bitmap " + file + ": " + GetParam().reason + "\n");
}

// Keeps the letters and digits of the reason up to any '(' and appends the index. The index keeps
// the two compression cases and the three truncation cases distinct.
std::string damageName(const ::testing::TestParamInfo<Damage>& info)
{
    std::string name;
    for (const char* c = info.param.reason; *c && *c != '('; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Corpus, DamagedBitmap, ::testing::ValuesIn(corpus), damageName);

TEST(DamagedPalette, PaletteFaultsAreNamed)
{
    ScratchFolder folder;
    // Offset 46 is the colours-used field. 300 exceeds 256. 250 entries would need 1000 palette
    // bytes, which the small file lacks. The last case puts index 6, one past the six palette
    // entries, into the start of the last stored row.
    struct Case {
        const char* reason;
        void (*apply)(std::vector<std::uint8_t>& f);
    } cases[] = {
        {"bad colours-used 300", [](std::vector<std::uint8_t>& f) { patch32(f, 46, 300); }},
        {"palette runs past the end of the file", [](std::vector<std::uint8_t>& f) { patch32(f, 46, 250); }},
        {"palette index 6 out of range (6 colours)",
         [](std::vector<std::uint8_t>& f) { f[f.size() - 1 - 3] = 6; }},  // first pixel of the top row
    };
    for (const Case& c : cases) {
        // Each case starts again from an intact 8-bit file.
        std::vector<std::uint8_t> bytes = buildBmp(small(8));
        c.apply(bytes);
        const std::string file = folder.write("palette.bmp", bytes);
        const ExitCapture r = runFatalInChild([&] {
            BitmapData b;
            readBitmap(file.c_str(), b);
        });
        EXPECT_EQ(r.status, 1) << c.reason;
        EXPECT_EQ(r.err, "error  :  bitmap " + file + ": " + c.reason + "\n");
    }
}

TEST(DamagedAlpha, ADamagedAlphaFileIsReportedToo)
{
    ScratchFolder folder;
    // The colour file is valid. The expected message shows that prepareImage goes on to read
    // face_0.alpha.bmp beside it, which here has 4 bits per pixel.
    const std::string colour = folder.write("face_0.bmp", buildBmp(small(24)));
    std::vector<std::uint8_t> alpha = buildBmp(small(24));
    patch16(alpha, 28, 4);
    const std::string alphaFile = folder.write("face_0.alpha.bmp", alpha);
    const ExitCapture r = runFatalInChild([&] {
        BitmapData b;
        ASSERT_TRUE(readBitmap(colour.c_str(), b));
        TextureLoader loader;
        TextureImage image;
        loader.prepareImage(b, colour.c_str(), image);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error  :  bitmap " + alphaFile + ": unsupported bits per pixel 4\n");
}

}  // namespace
