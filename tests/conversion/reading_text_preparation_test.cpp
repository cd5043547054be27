// How the text side prepares lines of real books for reading: en-dash dialogue, where a
// paragraph ends, and numbers the punctuation clean-up must leave whole. Lines are quoted
// from the corpus books (the book named in each row).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "conversion/conversion_state.h"
#include "conversion/dialogue_markup.h"
#include "conversion/text_preparation.h"
#include "support/line_preparation.h"
#include "support/test_support.h"
#include "text/line_reader.h"

namespace vocarta::conversion {
namespace {

using vocarta::testing::cp;
using vocarta::testing::LinePreparation;
using vocarta::testing::utf8;

const std::string kNarration = ".\\pit=100\\.\\Spd=136\\.\\pau=500\\ ";

// The lines prepareLine writes for a book of `utf8Lines`, as UTF-8.
std::vector<std::string> preparedLines(const std::vector<std::string>& utf8Lines) {
    LinePreparation book;
    vocarta::testing::writeCp1251Lines(book.bookFile(), utf8Lines);
    std::vector<std::string> written;
    book.prepareBook(book.bookFile(), [&] { written.push_back(utf8(book.s.line)); });
    return written;
}

// What the dialog markup makes of a line handed to it after the clean-up.
std::string markedDialog(const std::string& handedUtf8) {
    std::string s = cp(handedUtf8);
    int dialog = 1;
    DialogMarkup(JobParameters{}).markDialogue(s, dialog);
    return utf8(s);
}

TEST(ReadingPreparation, EnDashOpensDialogueAndMarksTheAuthorsRemark) {
    struct Case {
        const char* line;
        std::string written;
    } cases[] = {
        // Dostoevsky, «Бесы».
        {"– Нет, ничего, – капельку подумала Даша и взглянула на Варвару Петровну своими "
         "светлыми глазами.",
         markedDialog("- Нет , ничего , - капельку подумала Даша и взглянула на Варвару Петровну "
                      "своими светлыми глазами .")},
        {"– Это они-то не любили народа! – завопил Степан Трофимович, – о, как они любили Россию!",
         markedDialog("- Это они-то не любили народа ! - завопил Степан Трофимович , - о , как они "
                      "любили Россию !")},
        // Chekhov, «Палата № 6»: an en dash in narration is a dash there too.
        {"Передним фасадом обращен он к больнице, задним – глядит в поле.",
         kNarration + "Передним фасадом обращен он к больнице , задним - глядит в поле ."},
        // Between two numbers or words it is no dash of speech and stays.
        {"В 1812–1815 годах он жил в Париже и писал оттуда письма домой.",
         kNarration + "В 1812–1815 годах он жил в Париже и писал оттуда письма домой ."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(preparedLines({c.line}), std::vector{c.written}) << c.line;
}

TEST(ReadingPreparation, EllipsisAndQuoteAfterSentenceEndCloseTheParagraph) {
    const std::string dotPause = " . \\pau=500\\.";
    struct Case {
        std::vector<std::string> book;
        std::vector<std::string> written;
    } cases[] = {
        // Dostoevsky, «Бесы»: one paragraph a line, the first ending in «…».
        {{"– Это я… я только сегодня, вот сейчас только, Степан Трофимович…",
          "– А делаете ли вы ваш моцион?"},
         {markedDialog("- Это я" + dotPause +
                       " я только сегодня , вот сейчас только , Степан "
                       "Трофимович" +
                       dotPause),
          markedDialog("- А делаете ли вы ваш моцион ?")}},
        // Chekhov, «Драма на охоте»: a closing quote right after «!» and after «?».
        {{"— А кто его знает! Нагнувшись, они вытерли свои ручки и сказали: «Пьяная сволочь!»",
          "— Это тебе снилось?"},
         {markedDialog("- А кто его знает ! Нагнувшись , они вытерли свои ручки и сказали : "
                       "«Пьяная сволочь !»"),
          markedDialog("- Это тебе снилось ?")}},
        {{"— А что... Невинно страдает человек, а вы спрашиваете: «А что?»",
          "— А что же мне делать? Идти да сознаваться?"},
         // «...» is three full stops: spaced out, then «. .» becomes the dot pause.
         {markedDialog("- А что  . \\pau=500\\. . Невинно страдает человек , а вы спрашиваете : "
                       "«А что ?»"),
          markedDialog("- А что же мне делать ? Идти да сознаваться ?")}},
        // Sologub, «Тяжёлые сны»: a hard-wrapped line ending in «!"» and a space.
        {{"       \"Всякая  муха, - думал он, - может карабкаться своими нечистыми лапками",
          "  всюду, куда ей вздумается!\" ", "       -   Номер   второй."},
         {kNarration + "\"Всякая муха , - думал он , - может карабкаться своими нечистыми "
                       "лапками  всюду , куда ей вздумается !\" ",
          markedDialog("-  Номер  второй .")}},
        // Sologub: a wrapped line that ends in a quote mid-sentence goes on.
        {{"  благородном  предприятии, как \"товарищество покровительства полезным птицам\"",
          "  из школьников, устроенное недавно мною. "},
         {kNarration +
          "благородном предприятии , как \"товарищество покровительства полезным птицам\"  из "
          "школьников , устроенное недавно мною . "}},
    };
    for (const Case& c : cases) EXPECT_EQ(preparedLines(c.book), c.written) << c.book[0];
}

TEST(ReadingPreparation, NumbersKeepTheirCommaAndBlank) {
    struct Case {
        const char* line;
        const char* written;
    } cases[] = {
        {"Он прошёл 3,5 версты и ещё 10 000 шагов, а потом сел отдохнуть.",
         "Он прошёл 3,5 версты и ещё 10 000 шагов , а потом сел отдохнуть ."},
        // A comma with a blank after it is a list of numbers: it gets its blank before.
        {"В 1812, 1813 и 1814 годах он жил в Париже и писал письма.",
         "В 1812 , 1813 и 1814 годах он жил в Париже и писал письма ."},
        {"Счёт был 2,0 и 0,75, и никто не спорил с этим до самого вечера.",
         "Счёт был 2,0 и 0,75 , и никто не спорил с этим до самого вечера ."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(preparedLines({c.line}), std::vector{kNarration + c.written}) << c.line;
}

}  // namespace
}  // namespace vocarta::conversion
