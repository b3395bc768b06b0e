// The fast reader against the stream it replaces: on every text, the same
// numbers with the same bits, stopping at the same token.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "block_text_reader.h"

namespace {

// The reference reader: operator>> on float stops at the first token it cannot read, and every
// value before that token is kept in order.
std::vector<float> streamRead(const std::string& text)
{
    std::istringstream in(text);
    std::vector<float> values;
    float v;
    while (in >> v)
        values.push_back(v);
    return values;
}

// The text goes through a real temporary file, rewound so the reader starts at byte 0.
std::vector<float> blockRead(const std::string& text, std::size_t blockSize)
{
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    BlockTextReader reader(f, blockSize);
    // Each number needs at least one character, so text.size() slots hold them all. The extra slot
    // keeps the buffer non-empty for empty text, and the resize trims it to the count read.
    std::vector<float> values(text.size() + 1, 0.0f);
    values.resize(reader.readFloats(values.data(), values.size()));
    std::fclose(f);
    return values;
}

// Comparing bit patterns separates -0 from +0 and catches results that differ only in their last
// bit, which == on floats would miss for signed zeros.
std::vector<std::uint32_t> bits(const std::vector<float>& values)
{
    std::vector<std::uint32_t> b(values.size());
    // memcpy is skipped for an empty vector, since data() then need not point anywhere.
    if (!values.empty())
        std::memcpy(b.data(), values.data(), values.size() * sizeof(float));
    return b;
}

void expectSameAsStream(const std::string& text)
{
    const std::vector<std::uint32_t> expected = bits(streamRead(text));
    // Blocks of 1, 2, 3 and 7 bytes split tokens across block edges in many places. 1 << 20 holds
    // every text in a single block.
    for (std::size_t blockSize : {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(7),
                                  std::size_t(64), std::size_t(1) << 20}) {
        EXPECT_EQ(bits(blockRead(text, blockSize)), expected)
            << "text \"" << text.substr(0, 80) << "\" in blocks of " << blockSize;
    }
}

std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

TEST(BlockTextReader, TrickyTokensMatchTheStream)
{
    const std::string digits400 = "31415926535897932384626433832795028841971693993751" + repeat('7', 350);
    const std::vector<std::string> texts = {
        // signs, points, exponents
        "+1.5 2", ".5 2", "5. 2", "-.5 2", "+.5e1 2", "5.e3 2", "1E5 2", "1e+5 2", "1e-5 2",
        "1e 2", "1e+ 2", "1e- 2", "1e", "1e+", "e5 2", ".e5 2", ". 2", "+ 2", "- 2", "+. 2",
        "--1 2", "+-1 2", "-0 2", "+0 2", "-0.0e0 2", "-0e-99999 2", "000012.50 2",
        // words the stream has no spelling for
        "inf 2", "-inf 2", "nan 2", "NaN 2", "infinity 2", "0x1p3 2", "0x10 2", "1,5 2",
        // range: overflow fails, underflow and denormals do not
        "1e39 2", "-1e39 2", "3.4028235e38 2", "3.4028236e38 2", "340282356779733661637539395458142568448 2",
        "1e-38 2", "1e-40 2", "1.401298e-45 2", "1e-45 2", "7e-46 2", "1e-46 2", "-1e-50 2",
        "1e-99999999999 2", "0e99999999999 2", "1e99999999999 2", "1e0000000000000000000000005 2",
        // long mantissas, including a rounding tie broken only by the last digit
        digits400 + " 2", "0." + repeat('0', 400) + "1e400 2", "1" + repeat('0', 399) + " 2",
        "16777217 2", "16777217." + repeat('0', 400) + " 2", "16777217." + repeat('0', 399) + "1 2",
        "0.1 0.2 0.3 123456.7 9999999 16777216 16777218 2",
        // tokens glued to each other and to letters
        "1.5abc 2", "abc 2", "1.5-2.5+3 4", "1.2.3 4", "1e5e5 2", "7f 2", "1d0 2", "12 34 x 56",
        std::string("1 2\0 3", 6), "1.0\x01 2",
        // white space of every kind, and none at all
        " \t\n\v\f\r 7 \r\n8\t", "", "   \n", "9"};
    for (const std::string& text : texts)
        expectSameAsStream(text);
}

TEST(BlockTextReader, RandomSpellingsMatchTheStream)
{
    // A fixed seed makes every run check the same 20000 spellings.
    std::mt19937 random(20261212);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    // Exponents down to -47 reach below the smallest float denormal, so some values underflow.
    // Those up to 37 stay below the float maximum because the mantissa stays under 1.
    std::uniform_int_distribution<int> exponent(-47, 37), precision(0, 12), style(0, 3);
    std::string text;
    char token[96];
    for (int i = 0; i < 20000; ++i) {
        const double v = mantissa(random) * std::pow(10.0, exponent(random));
        switch (style(random)) {
        case 0: std::snprintf(token, sizeof token, "%.*g", precision(random) + 1, v); break;
        case 1: std::snprintf(token, sizeof token, "%.*e", precision(random), v); break;
        // %f of a large value would print every integer digit and overrun the 96-byte token.
        // Values of 1e15 and above are replaced by 1.0.
        case 2: std::snprintf(token, sizeof token, "%.*f", precision(random), std::fabs(v) < 1e15 ? v : 1.0); break;
        default: std::snprintf(token, sizeof token, "%+.*E", precision(random), v); break;
        }
        text += token;
        text += (i % 7 == 0) ? "\n" : (i % 5 == 0 ? "\t " : " ");
    }
    // Every token must be readable by the stream, so the comparison covers all 20000 values rather
    // than an early stop.
    EXPECT_EQ(streamRead(text).size(), 20000u);
    expectSameAsStream(text);
}

TEST(BlockTextReader, StopsForGoodAtTheFirstUnreadableNumber)
{
    std::FILE* f = std::tmpfile();
    const char text[] = "1 2 x 4 5";
    std::fwrite(text, 1, sizeof text - 1, f);
    std::rewind(f);
    BlockTextReader reader(f, 4);
    float out[4] = {-1, -1, -1, -1};
    // Reading stops at "x" after 1 and 2. The later call returns 0 even though "4 5" remain, so
    // the stop lasts for good.
    EXPECT_EQ(reader.readFloats(out, 4), 2u);
    EXPECT_TRUE(reader.stopped());
    EXPECT_EQ(out[2], -1.0f);  // the failed slot is not written
    EXPECT_EQ(reader.readFloats(out, 4), 0u);
    std::fclose(f);
}

TEST(BlockTextReader, HeaderWordsAndIntegers)
{
    struct Case {
        std::string text;
        BlockTextReader::Integer result;
        long long value;
    };
    const std::vector<Case> cases = {
        {"  label 184 ", BlockTextReader::Integer::ok, 184},
        {"w +7", BlockTextReader::Integer::ok, 7},
        {"w -3", BlockTextReader::Integer::ok, -3},
        {"w 2147483647", BlockTextReader::Integer::ok, 2147483647},
        {"w 2147483648", BlockTextReader::Integer::outOfRange, 0},
        {"w 99999999999999999999999", BlockTextReader::Integer::outOfRange, 0},
        {"w 12x", BlockTextReader::Integer::notANumber, 0},
        {"w 1.5", BlockTextReader::Integer::notANumber, 0},
        {"w -", BlockTextReader::Integer::notANumber, 0},
        {"w", BlockTextReader::Integer::missing, 0},
        {repeat('L', 5000) + " 42", BlockTextReader::Integer::ok, 42},
    };
    for (const Case& c : cases) {
        std::FILE* f = std::tmpfile();
        std::fwrite(c.text.data(), 1, c.text.size(), f);
        std::rewind(f);
        BlockTextReader reader(f, 3);
        // skipWord must succeed for every case; otherwise readInteger would start at the wrong
        // token.
        ASSERT_TRUE(reader.skipWord()) << c.text;
        long long value = 0;
        EXPECT_EQ(reader.readInteger(value), c.result) << c.text;
        if (c.result == BlockTextReader::Integer::ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
        std::fclose(f);
    }
}

}  // namespace
