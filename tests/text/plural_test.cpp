/*
 * Checks that a count is printed with the Russian noun form its last digits call for.
 */
#include "text/plural.h"

#include <gtest/gtest.h>

using vocarta::text::countRu;

TEST(Plural, RussianFormsByTheLastDigits) {
    const struct {
        long long n;
        const char* expected;
    } cases[] = {
        {0, "0 повторов"},      {1, "1 повтор"},     {2, "2 повтора"},      {4, "4 повтора"},
        {5, "5 повторов"},      {11, "11 повторов"}, {12, "12 повторов"},   {14, "14 повторов"},
        {21, "21 повтор"},      {22, "22 повтора"},  {111, "111 повторов"}, {101, "101 повтор"},
        {1004, "1004 повтора"}, {-1, "-1 повтор"},
    };
    // 111 ends in 11 and takes the third form, while 101 ends in 1 and takes the first; -1 follows
    // 1.
    for (const auto& c : cases)
        EXPECT_EQ(countRu(c.n, "повтор", "повтора", "повторов"), c.expected);
}
