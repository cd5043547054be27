// Characters Windows-1251 lacks but a reader says: vulgar fractions and the multiplication
// sign become the plain forms the normaliser reads, instead of being dropped.
#include <gtest/gtest.h>

#include "import/book_text.h"
#include "support/test_support.h"

namespace vocarta {
namespace {

using testing::utf8;

TEST(ImportPlainForms, FractionsAndTheMultiplicationSignAreKept) {
    struct Case_ {
        const char* in;
        const char* out;
    } cases[] = {
        {"\u00BD фунта", "1/2 фунта"},
        {"2\u00BD часа", "2 1/2 часа"},
        {"2 \u00BE версты", "2 3/4 версты"},
        {"\u2153 и \u2154", "1/3 и 2/3"},
        {"3\u20444", "3/4"},
        {"комната 3\u00D74 сажени", "комната 3 на 4 сажени"},
        {"3 \u00D7 4", "3 на 4"},
        {"\u00D7", "x"},
    };
    for (const auto& c : cases) {
        std::uint64_t dropped = 0;
        EXPECT_EQ(utf8(import::mapToCp1251(c.in, true, &dropped)), c.out) << c.in;
        EXPECT_EQ(dropped, 0u) << c.in;
    }
}

}  // namespace
}  // namespace vocarta
