/*
 * Reads words directly from the stream buffer. It accepts a number only after checking the whole
 * word's syntax by hand, and leaves conversion and range checks to strtoll and strtod.
 */
#include "text_tokens.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {
// The "C" locale's white-space set, fixed here so that reading does not depend on the current
// locale.
bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Index just past the digits starting at i.
std::size_t skipDigits(const std::string& w, std::size_t i)
{
    while (i < w.size() && isDigit(w[i]))
        ++i;
    return i;
}
}  // namespace

TokenRead readToken(std::istream& in, std::string& word, std::size_t limit)
{
    word.clear();
    std::streambuf* buffer = in.rdbuf();
    if (!in.good() || buffer == nullptr)
        return TokenRead::end;
    // sgetc and snextc peek at the current character without taking it. So on tooLong, the (limit
    // + 1)th character has been copied into word but is still next in the stream.
    int c = buffer->sgetc();
    while (c != std::char_traits<char>::eof() && isSpace(c))
        c = buffer->snextc();
    while (c != std::char_traits<char>::eof() && !isSpace(c)) {
        word.push_back(static_cast<char>(c));
        if (word.size() > limit)
            return TokenRead::tooLong;
        c = buffer->snextc();
    }
    // Reaching the end sets eofbit, so the next call fails the good() check and returns end at
    // once.
    if (c == std::char_traits<char>::eof())
        in.setstate(std::ios::eofbit);
    return word.empty() ? TokenRead::end : TokenRead::ok;
}

bool parseDecimalInt(const std::string& w, int& value)
{
    std::size_t i = (!w.empty() && (w[0] == '+' || w[0] == '-')) ? 1 : 0;
    const std::size_t digitsEnd = skipDigits(w, i);
    // Rejects a lone sign, an empty word and anything after the digits, such as "+" or "12a".
    if (digitsEnd == i || digitsEnd != w.size())
        return false;
    errno = 0;
    const long long v = std::strtoll(w.c_str(), nullptr, 10);
    // "2147483648" fits a long long but exceeds int. ERANGE covers words too large even for long
    // long.
    if (errno == ERANGE || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(v);
    return true;
}

bool parseDecimalFloat(const std::string& w, float& value)
{
    std::size_t i = (!w.empty() && (w[0] == '+' || w[0] == '-')) ? 1 : 0;
    const std::size_t intEnd = skipDigits(w, i);
    std::size_t digits = intEnd - i;
    i = intEnd;
    if (i < w.size() && w[i] == '.') {
        const std::size_t fracEnd = skipDigits(w, i + 1);
        digits += fracEnd - (i + 1);
        i = fracEnd;
    }
    // ".5" and "5." pass, but a bare "." has no digits. The hand check also keeps out hex, inf and
    // nan, which strtod alone would take.
    if (digits == 0)
        return false;
    if (i < w.size() && (w[i] == 'e' || w[i] == 'E')) {
        std::size_t e = i + 1;
        if (e < w.size() && (w[e] == '+' || w[e] == '-'))
            ++e;
        const std::size_t expEnd = skipDigits(w, e);
        if (expEnd == e)
            return false;
        i = expEnd;
    }
    if (i != w.size())
        return false;
    const double v = std::strtod(w.c_str(), nullptr);
    // Too large for a float is unreadable; too small for one becomes 0.
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        return false;
    value = static_cast<float>(v);
    return true;
}
