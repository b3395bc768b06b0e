/*
 * Parses the text height map with length-limited token reads. Two header lines are skipped, the
 * sides are parsed as decimal integers and compared with the grid, and the maximum-value token is
 * consumed. Then nx times nz decimal samples are read in file order. Every failure goes through
 * fatalLine, with either the generic wrong-size line or one naming the file and the sample.
 */
#include "height_map_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fatal.h"
#include "text_tokens.h"

namespace {
constexpr std::size_t headerLineLimit = 99;
// Longer than any number a height map needs; a longer word is not a number.
constexpr std::size_t numberLimit = 64;

[[noreturn]] void fail(const std::string& line) { fatalLine(line.c_str()); }

[[noreturn]] void wrongSize() { fail("height map wrong size"); }

// One header line of at most headerLineLimit characters; false when the
// line is longer or the file ends first.
bool skipLine(std::istream& in)
{
    std::size_t length = 0;
    for (;;) {
        const int c = in.get();
        if (c == std::char_traits<char>::eof())
            return false;
        if (c == '\n')
            return true;
        // Counts characters before the newline, so a 99-character line plus its newline passes,
        // and a 100th character fails.
        if (++length > headerLineLimit)
            return false;
    }
}

int readSide(std::istream& in)
{
    std::string word;
    int value = 0;
    if (readToken(in, word, numberLimit) != TokenRead::ok || !parseDecimalInt(word, value))
        wrongSize();
    return value;
}
}  // namespace

void readHeightMap(const char* fileName, int nx, int nz, MeshVertex* vertices)
{
    std::ifstream in;
    if (fileName != nullptr)
        in.open(fileName, std::ios::in | std::ios::binary);
    if (!in.is_open())
        fail("couldnt load height map");
    if (!skipLine(in) || !skipLine(in))
        wrongSize();
    const int width = readSide(in);
    const int height = readSide(in);
    if (width != nx || height != nz)
        wrongSize();
    std::string word;  // the maximum grey value, ignored
    if (readToken(in, word, numberLimit) != TokenRead::ok)
        wrongSize();

    const std::string name = std::string("height map ") + fileName + ": ";
    const int total = nx * nz;
    for (int r = 0; r < nz; ++r)
        for (int c = 0; c < nx; ++c) {
            const int n = r * nx + c;
            float v = 0.0f;
            const TokenRead got = readToken(in, word, numberLimit);
            // A plain end of input is told apart from a bad token, so the message can say how many
            // samples arrived.
            if (got == TokenRead::end)
                fail(name + "ends after " + std::to_string(n) + " of " + std::to_string(total) + " samples");
            if (got != TokenRead::ok || !parseDecimalFloat(word, v))
                fail(name + "sample " + std::to_string(n + 1) + " is not a number");
            // File row r fills grid row nz - 1 - r, so with nz = 3 the first file row lands in
            // grid row 2, the row of largest z; a sample of 255 gives y = 0.1.
            vertices[(nz - 1 - r) * nx + c].y = v * 0.00039215686f;
        }
}
