/*
 * Checks CP1251 conversion in both directions, the count of characters that could not be mapped,
 * and case folding. Bytes first make the trip to UTF-8 and back, then unmappable input is tried;
 * the last test holds the bulk folding to the per-byte function as its reference.
 */
#include "text/cp1251.h"

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "text/error.h"

using vocarta::text::cp;
using vocarta::text::cp1251ToUtf8;
using vocarta::text::equalsNoCase;
using vocarta::text::foldByte;
using vocarta::text::foldCase;
using vocarta::text::foldInto;
using vocarta::text::isRussianVowel;
using vocarta::text::upperCase;
using vocarta::text::utf8ToCp1251;
using vocarta::text::utf8ToCp1251Strict;

TEST(Cp1251, RoundTripOfEveryDefinedByte) {
    for (int b = 1; b < 256; ++b) {
        // 0x98 is the one byte CP1251 leaves undefined, so it cannot make the round trip.
        if (b == 0x98) continue;
        std::string one(1, static_cast<char>(b));
        // Starting from 99 shows that the call stores the count even when it is zero.
        std::size_t bad = 99;
        std::string u = cp1251ToUtf8(one, &bad);
        EXPECT_EQ(bad, 0u) << b;
        std::size_t lost = 99;
        EXPECT_EQ(utf8ToCp1251(u, &lost), one) << b;
        EXPECT_EQ(lost, 0u);
    }
}

TEST(Cp1251, KnownLettersAndSigns) {
    EXPECT_EQ(cp1251ToUtf8("\xC0\xFF\xA8\xB8\x97\x85\xB9"), "АяЁё—…№");
    EXPECT_EQ(utf8ToCp1251("Ёлка — ёж…"), "\xA8\xEB\xEA\xE0 \x97 \xB8\xE6\x85");
}

TEST(Cp1251, UnmappableIsReportedNotMangled) {
    std::size_t lost = 0;
    // The euro sign has a byte, 0x88; the emoji and the stray 0xFF become one question mark each,
    // so two are lost. The expected literal is split because \x88 would otherwise take the b as
    // another hex digit.
    EXPECT_EQ(utf8ToCp1251("a€b😀c\xFF", &lost),
              "a\x88"
              "b?c?");
    EXPECT_EQ(lost, 2u);
    // CP1251 has the letter ї, so the emoji alone causes the throw.
    EXPECT_THROW(utf8ToCp1251Strict("путь ї 😀"), vocarta::Error);
    std::size_t bad = 0;
    EXPECT_EQ(cp1251ToUtf8("\x98", &bad), "\xEF\xBF\xBD");
    EXPECT_EQ(bad, 1u);
}

TEST(Cp1251, CaseFolding) {
    EXPECT_EQ(foldCase(cp("ОБЛАКО Ёж Zebra ёлка")), cp("облако ёж zebra ёлка"));
    EXPECT_NE(foldCase(cp("Ё")), foldCase(cp("Е")));
    EXPECT_TRUE(equalsNoCase(cp("ПуШкИн"), cp("пушкин")));
    EXPECT_FALSE(equalsNoCase(cp("ёж"), cp("еж")));
    EXPECT_EQ(upperCase(cp("ёж abc")), cp("ЁЖ ABC"));
    EXPECT_TRUE(isRussianVowel(cp("Ё")[0]));
    EXPECT_FALSE(isRussianVowel(cp("й")[0]));
}

// The block-wise folding against the table: every byte at every place of a block and in
// the tail, blocks with and without the odd capitals of 0x80..0xBF.
TEST(Cp1251, FoldIntoMatchesTheTable) {
    for (const unsigned filler : {0x61u, 0x51u, 0xC5u, 0xA8u}) {  // a Q Е Ё
        // Lengths fall below, on and just past multiples of 16; 53 is three sixteens and 5 bytes
        // over.
        for (std::size_t len : {1u, 15u, 16u, 17u, 31u, 48u, 53u}) {
            for (unsigned b = 0; b < 256; ++b) {
                for (std::size_t at = 0; at < len; at += 7) {
                    std::string s(len, static_cast<char>(filler));
                    s[at] = static_cast<char>(b);
                    std::string got(len, '\0');
                    foldInto(s.data(), s.size(), got.data());
                    // Comparing the whole output also catches a byte that disturbs its neighbours.
                    for (std::size_t k = 0; k < len; ++k)
                        ASSERT_EQ(static_cast<unsigned char>(got[k]),
                                  foldByte(static_cast<unsigned char>(s[k])))
                            << "byte " << b << " at " << at << " of " << len;
                }
            }
        }
    }
}
