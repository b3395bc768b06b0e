// Strict reading of the white-space separated text formats (height maps,
// particle configurations): one word at a time, never longer than the caller
// allows, and numbers only when the whole word is a plain decimal number.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

enum class TokenRead {
    ok,
    end,      // only white space was left
    tooLong,  // the word has more than `limit` characters; `word` holds the first limit + 1
};

// Skips white space, then reads one word of at most `limit` characters.
TokenRead readToken(std::istream& in, std::string& word, std::size_t limit);

// Optional sign and decimal digits, within the range of int.
bool parseDecimalInt(const std::string& word, int& value);
// Optional sign, digits with an optional fraction, optional exponent; the
// value must be a finite 32-bit float.
bool parseDecimalFloat(const std::string& word, float& value);
