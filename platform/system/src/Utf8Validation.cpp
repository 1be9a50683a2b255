// Whether bytes are well-formed UTF-8. Every text a driver hands over as UTF-8 is checked so
// before the program sees it, so the check runs over every byte of a large list: where the
// processor has AVX2 it looks at 32 bytes at a time, else at a character at a time.

#include <cstdint>
#include <cstring>

#include "CodePage.h"
#include "Utf8Decode.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080;

// The bytes from at that are ASCII, looked at eight at a time.
std::size_t asciiRun(const unsigned char* at, const unsigned char* end)
{
    const unsigned char* p = at;
    for (std::uint64_t word = 0; end - p >= 8; p += 8) {
        std::memcpy(&word, p, sizeof word);
        if (word & kHighBits)
            break;
    }
    while (p < end && *p < 0x80)
        ++p;
    return static_cast<std::size_t>(p - at);
}

// A character at a time, where the processor has no AVX2.
bool wellFormedByCharacters(std::string_view text)
{
    char32_t ignored = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = DecodeUtf8(text, i, ignored);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

#if defined(__x86_64__)

// Each byte is checked together with the one before it, by three tables looked up with the
// high and low half of the byte before and the high half of the byte itself: each bit stands
// for one kind of error, and a pair is wrong where all three lookups have that bit.
enum PairError : std::uint8_t
{
    // A first byte of a character followed by no continuation byte.
    kTooShort = 0x01,
    // A continuation byte after an ASCII character.
    kTooLong = 0x02,
    // E0 80..9F: a character of two bytes written in three.
    kOverlong3 = 0x04,
    // F4 90..BF and F5..FF 90..BF: beyond U+10FFFF.
    kTooLarge = 0x08,
    // ED A0..BF: a surrogate.
    kSurrogate = 0x10,
    // C0 or C1 and a continuation: a character of one byte written in two.
    kOverlong2 = 0x20,
    // F0 80..8F, a character of three bytes written in four, and F5..FF 80..8F, beyond
    // U+10FFFF: both have the same byte after.
    kOverlong4OrTooLarge = 0x40,
    // Two continuation bytes: right only as the third or fourth byte of a character.
    kTwoContinuations = 0x80,
};

constexpr std::uint8_t kAnyFirstLow = kTooShort | kTooLong | kTwoContinuations;

// By the high half of the byte before.
constexpr std::uint8_t kByFirstHigh[16] = {
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTwoContinuations,
    kTwoContinuations,
    kTwoContinuations,
    kTwoContinuations,
    kTooShort | kOverlong2,
    kTooShort,
    kTooShort | kOverlong3 | kSurrogate,
    kTooShort | kTooLarge | kOverlong4OrTooLarge,
};

// By the low half of the byte before.
constexpr std::uint8_t kByFirstLow[16] = {
    kAnyFirstLow | kOverlong2 | kOverlong3 | kOverlong4OrTooLarge,
    kAnyFirstLow | kOverlong2,
    kAnyFirstLow,
    kAnyFirstLow,
    kAnyFirstLow | kTooLarge,
    kAnyFirstLow | kTooLarge | kOverlong4OrTooLarge,
    kAnyFirstLow | kTooLarge | kOverlong4OrTooLarge,
    kAnyFirstLow | kTooLarge | kOverlong4OrTooLarge,
    kAnyFirstLow | kTooLarge | kOverlong4OrTooLarge,
    kAnyFirstLow | kTooLarge | kOverlong4OrTooLarge,
    kAnyFirstLow | kTooLarge | kOverlong4OrTooLarge,
    kAnyFirstLow | kTooLarge | kOverlong4OrTooLarge,
    kAnyFirstLow | kTooLarge | kOverlong4OrTooLarge,
    kAnyFirstLow | kTooLarge | kOverlong4OrTooLarge | kSurrogate,
    kAnyFirstLow | kTooLarge | kOverlong4OrTooLarge,
    kAnyFirstLow | kTooLarge | kOverlong4OrTooLarge,
};

// By the high half of the byte itself.
constexpr std::uint8_t kBySecondHigh[16] = {
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooLong | kTwoContinuations | kOverlong2 | kOverlong3 | kOverlong4OrTooLarge,
    kTooLong | kTwoContinuations | kOverlong2 | kOverlong3 | kTooLarge,
    kTooLong | kTwoContinuations | kOverlong2 | kSurrogate | kTooLarge,
    kTooLong | kTwoContinuations | kOverlong2 | kSurrogate | kTooLarge,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
};

__attribute__((target("avx2"))) __m256i table(const std::uint8_t (&values)[16])
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values)));
}

// The bytes k places before each byte of the block, from the block before where needed.
template <int k> __attribute__((target("avx2"))) __m256i before(__m256i block, __m256i previous)
{
    return _mm256_alignr_epi8(block, _mm256_permute2x128_si256(previous, block, 0x21), 16 - k);
}

__attribute__((target("avx2"))) __m256i highHalves(__m256i bytes)
{
    return _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F));
}

// The errors of the block's bytes, each with the ones before it.
__attribute__((target("avx2"))) __m256i blockErrors(__m256i block, __m256i previous)
{
    const __m256i prior = before<1>(block, previous);
    const __m256i byFirstHigh = _mm256_shuffle_epi8(table(kByFirstHigh), highHalves(prior));
    const __m256i byFirstLow =
        _mm256_shuffle_epi8(table(kByFirstLow), _mm256_and_si256(prior, _mm256_set1_epi8(0x0F)));
    const __m256i bySecondHigh = _mm256_shuffle_epi8(table(kBySecondHigh), highHalves(block));
    const __m256i pair = _mm256_and_si256(_mm256_and_si256(byFirstHigh, byFirstLow), bySecondHigh);
    // A third byte follows a first byte from E0 on, a fourth one from F0 on: there two
    // continuation bytes are right, and anything else is wrong.
    const __m256i third =
        _mm256_subs_epu8(before<2>(block, previous), _mm256_set1_epi8(char(0xE0 - 1)));
    const __m256i fourth =
        _mm256_subs_epu8(before<3>(block, previous), _mm256_set1_epi8(char(0xF0 - 1)));
    const __m256i continuing =
        _mm256_and_si256(_mm256_cmpgt_epi8(_mm256_or_si256(third, fourth), _mm256_setzero_si256()),
                         _mm256_set1_epi8(char(kTwoContinuations)));
    return _mm256_xor_si256(pair, continuing);
}

__attribute__((target("avx2"))) bool wellFormedByBlocks(const unsigned char* p,
                                                        const unsigned char* end)
{
    // What came before the first block is ASCII, or nothing.
    __m256i previous = _mm256_setzero_si256();
    __m256i errors = _mm256_setzero_si256();
    for (; end - p >= 32; p += 32) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        errors = _mm256_or_si256(errors, blockErrors(block, previous));
        previous = block;
    }
    // The last bytes in a block of their own, the rest of it zeros: a character cut at the end
    // is followed by them, as by ASCII, and so found; so is one cut at the end of the last
    // whole block, by a block of zeros alone.
    unsigned char last[32] = {};
    std::memcpy(last, p, static_cast<std::size_t>(end - p));
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(last));
    errors = _mm256_or_si256(errors, blockErrors(block, previous));
    return _mm256_testz_si256(errors, errors);
}

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#endif

} // namespace

bool IsWellFormedUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    // Most texts of the program are ASCII, or begin so.
    p += asciiRun(p, end);
    if (p == end)
        return true;
#if defined(__x86_64__)
    if (hasAvx2())
        return wellFormedByBlocks(p, end);
#endif
    return wellFormedByCharacters(
        std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)));
}
