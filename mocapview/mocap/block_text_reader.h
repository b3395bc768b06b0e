// Reads a white-space separated text file in large blocks and parses its
// numbers without iostreams, with exactly the results `std::istream >> float`
// gives: the same accepted spelling (optional sign, digits with at most one
// point, an exponent only after a digit), the same values (correctly rounded),
// and the same stopping point. Like a failed stream, the reader reads nothing
// more once a number cannot be read.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

class BlockTextReader {
public:
    enum class Integer { ok, missing, notANumber, outOfRange };

    // The reader does not own the file. blockSize is the size of each read;
    // small sizes exist for tests of tokens that straddle two reads.
    explicit BlockTextReader(std::FILE* file, std::size_t blockSize = 1u << 20);

    // Skips white space and one word (a run of other characters of any
    // length). False when the text ends first.
    bool skipWord();

    // Skips white space and reads one word that must be a whole decimal
    // integer with an optional sign. Values beyond 32 bits are outOfRange;
    // a negative value is returned as it is for the caller to judge.
    Integer readInteger(long long& value);

    // Reads up to n numbers into out, as n reads of `stream >> float` would,
    // and returns how many it read. A number that cannot be read (bad
    // spelling, out of float range, end of text) stops the reader for good;
    // its slot and every later one are left as they were.
    std::size_t readFloats(float* out, std::size_t n);

    bool stopped() const { return halted; }

private:
    // Keeps the unread text, appends the next block and returns false when
    // nothing more could be read. Grows the buffer only for a word longer
    // than half of it.
    bool refill();
    // Makes [start, end) one whole word at the read position; false at end of text.
    bool nextWord(const char*& start, const char*& end);
    bool convertRare(const char* start, const char* end, float& value) const;

    std::FILE* file;
    std::size_t blockSize;
    std::vector<char> buffer;  // text in [pos, end), then a NUL sentinel
    std::size_t pos = 0;
    std::size_t end = 0;
    bool atEof = false;
    bool halted = false;
};
