// A mask row as bits: the layout the region scan works on, one bit per
// pixel with pixel x at bit x + 1 (a clear border bit on each side), bit k of
// a run of words being bit k % 64 of word k / 64.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Sets count bits (count <= 64) from bit at of a row.
inline void orBits(std::uint64_t* row, int at, std::uint64_t value, int count)
{
    const int shift = at & 63;
    row[at >> 6] |= value << shift;
    if (shift + count > 64)
        row[(at >> 6) + 1] |= value >> (64 - shift);
}

// The eight bytes of a word whose pixel is set, as the word's low eight bits.
inline unsigned nonZeroBytes(std::uint64_t v)
{
    v |= v >> 4;
    v |= v >> 2;
    v |= v >> 1;
    v &= 0x0101010101010101u;
    return static_cast<unsigned>((v * 0x0102040810204080u) >> 56);
}

// The 64 bytes from in as one word, bit k set where byte k is non-zero.
inline std::uint64_t nonZeroBytes64(const std::uint8_t* in)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    std::uint64_t word = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * k));
        const unsigned clear = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
        word |= static_cast<std::uint64_t>(~clear & 0xffffu) << (16 * k);
    }
    return word;
#else
    std::uint64_t eight[8];
    std::memcpy(eight, in, 64);
    if ((eight[0] | eight[1] | eight[2] | eight[3] | eight[4] | eight[5] | eight[6] | eight[7]) == 0)
        return 0;  // most of a mask is clear
    std::uint64_t word = 0;
    for (int k = 0; k < 8; ++k)
        word |= static_cast<std::uint64_t>(nonZeroBytes(eight[k])) << (8 * k);
    return word;
#endif
}

// The first `width` bytes from in as a row of rowWords words (wide enough
// for bit width), cleared first.
inline void bitRowOf(const std::uint8_t* in, int width, std::uint64_t* out, int rowWords)
{
    std::memset(out, 0, static_cast<std::size_t>(rowWords) * sizeof(std::uint64_t));
    int x = 0;
    for (; x + 64 <= width; x += 64)
        orBits(out, x + 1, nonZeroBytes64(in + x), 64);
    for (; x + 8 <= width; x += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, in + x, 8);
        orBits(out, x + 1, nonZeroBytes(eight), 8);
    }
    for (; x < width; ++x)
        if (in[x] != 0)
            orBits(out, x + 1, 1, 1);
}
