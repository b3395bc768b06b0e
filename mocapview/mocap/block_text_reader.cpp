#include "block_text_reader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace {
// The classic locale's white space, as the stream skips it.
constexpr struct SpaceTable {
    bool entries[256] = {};
    constexpr SpaceTable()
    {
        for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'})
            entries[c] = true;
    }
    constexpr bool operator[](unsigned char c) const { return entries[c]; }
} spaceTable;

inline bool isSpace(char c) { return spaceTable[static_cast<unsigned char>(c)]; }

inline bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Powers of ten that floats hold exactly (5^10 < 2^24).
constexpr float exactPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr std::uint64_t exactMantissaLimit = std::uint64_t(1) << 24;
}  // namespace

BlockTextReader::BlockTextReader(std::FILE* f, std::size_t size)
    : file(f), blockSize(size == 0 ? 1 : size), buffer(blockSize + 1, '\0')
{
}

bool BlockTextReader::refill()
{
    if (atEof)
        return false;
    const std::size_t keep = end - pos;
    if (pos > 0 && keep > 0)
        std::memmove(buffer.data(), buffer.data() + pos, keep);
    pos = 0;
    end = keep;
    // Doubling keeps a very long word from costing a copy per block.
    const std::size_t capacity = buffer.size() - 1;
    if (end > capacity / 2)
        buffer.resize(2 * capacity + 1);
    const std::size_t room = buffer.size() - 1 - end;
    const std::size_t got = std::fread(buffer.data() + end, 1, room < blockSize ? room : blockSize, file);
    end += got;
    buffer[end] = '\0';
    if (got == 0)
        atEof = true;
    return got > 0;
}

bool BlockTextReader::nextWord(const char*& start, const char*& stop)
{
    for (;;) {
        while (pos < end && isSpace(buffer[pos]))
            ++pos;
        if (pos < end)
            break;
        if (!refill())
            return false;
    }
    std::size_t q = pos;
    for (;;) {
        while (q < end && !isSpace(buffer[q]))
            ++q;
        if (q < end || atEof)
            break;
        const std::size_t offset = q - pos;
        const bool more = refill();  // moves the unread text to the front
        q = pos + offset;
        if (!more)
            break;
    }
    start = buffer.data() + pos;
    stop = buffer.data() + q;
    pos = q;
    return true;
}

bool BlockTextReader::skipWord()
{
    const char* s;
    const char* e;
    return nextWord(s, e);
}

BlockTextReader::Integer BlockTextReader::readInteger(long long& value)
{
    const char* s;
    const char* e;
    if (!nextWord(s, e))
        return Integer::missing;
    bool negative = false;
    if (*s == '+' || *s == '-') {
        negative = *s == '-';
        ++s;
    }
    if (s == e)
        return Integer::notANumber;
    long long magnitude = 0;
    bool tooLarge = false;
    for (const char* p = s; p < e; ++p) {
        if (!isDigit(*p))
            return Integer::notANumber;
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > 0x7fffffffLL) {
            tooLarge = true;
            magnitude = 0x7fffffffLL;  // keeps going only to check the spelling
        }
    }
    value = negative ? -magnitude : magnitude;
    if (tooLarge && !negative)
        return Integer::outOfRange;
    return Integer::ok;
}

// The stream hands the spelling it accepted to strtof and fails when the
// result is infinite; underflow is not an error there. from_chars reports
// both as out of range, so those rare cases go to strtof itself.
bool BlockTextReader::convertRare(const char* start, const char* stop, float& value) const
{
    const std::string text(start, stop);
    char* used = nullptr;
    const float v = std::strtof(text.c_str(), &used);
    if (used != text.c_str() + text.size() || std::isinf(v))
        return false;
    value = v;
    return true;
}

std::size_t BlockTextReader::readFloats(float* out, std::size_t n)
{
    std::size_t count = 0;
    const char* base = buffer.data();
    const char* limit = base + end;
    const char* p = base + pos;
    while (count < n && !halted) {
        while (isSpace(*p))  // the sentinel NUL stops this
            ++p;
        if (p == limit) {
            pos = end;
            if (!refill())
                halted = true;
            base = buffer.data();
            limit = base + end;
            p = base + pos;
            continue;
        }

        // The extent the stream takes: [sign] {digit | one '.'} [e [sign] {digit}],
        // the exponent only after at least one digit. Digits are gathered on
        // the way for the exact short case (wrapping past 19 digits, when the
        // gathered value is not used).
        const char* start = p;
        const bool negative = *p == '-';
        if (*p == '+' || *p == '-')
            ++p;
        const char* unsignedStart = p;
        std::uint64_t mantissa = 0;
        while (isDigit(*p))
            mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
        int digits = static_cast<int>(p - unsignedStart);
        int fractionDigits = 0;
        if (*p == '.') {
            const char* fraction = ++p;
            while (isDigit(*p))
                mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
            fractionDigits = static_cast<int>(p - fraction);
            digits += fractionDigits;
        }
        int exponent = 0;
        bool exponentDigits = true;  // stays true when there is no exponent part
        bool exponentSmall = true;
        if ((*p == 'e' || *p == 'E') && digits > 0) {
            ++p;
            bool exponentNegative = false;
            if (*p == '+' || *p == '-') {
                exponentNegative = *p == '-';
                ++p;
            }
            exponentDigits = isDigit(*p);
            while (isDigit(*p)) {
                if (exponent < 100000)
                    exponent = exponent * 10 + (*p - '0');
                else
                    exponentSmall = false;
                ++p;
            }
            if (exponentNegative)
                exponent = -exponent;
        }
        if (p == limit && !atEof) {
            // The number may go on in the next block: read more and look again.
            pos = static_cast<std::size_t>(start - base);
            refill();
            base = buffer.data();
            limit = base + end;
            p = base + pos;
            continue;
        }
        if (digits == 0 || !exponentDigits) {  // "", "+", ".", "1e", "1e+" ...
            halted = true;
            break;
        }

        float value;
        const int scale = exponent - fractionDigits;
        if (digits <= 19 && exponentSmall && mantissa <= exactMantissaLimit && scale >= -10 &&
            scale <= 10) {
            // Both operands are exact floats, so one IEEE operation rounds correctly.
            const float m = static_cast<float>(mantissa);
            value = scale < 0 ? m / exactPowers[-scale] : m * exactPowers[scale];
            if (negative)
                value = -value;
        } else {
            const std::from_chars_result r = std::from_chars(unsignedStart, p, value);
            if (r.ec == std::errc() && r.ptr == p) {
                if (negative)
                    value = -value;
            } else if (!convertRare(start, p, value)) {
                halted = true;
                break;
            }
        }
        out[count++] = value;
    }
    pos = static_cast<std::size_t>(p - base);
    return count;
}
