// The author and title a plain-text book names on its first lines: taken only when they
// clearly are both, as in the corpus's texts; anything else gives nothing.
#include "tagging/text_book_names.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vocarta::testing {
namespace {

// The rows mark the limits from both sides. Two or three name parts pass, initials included, but
// one or four don't, and each part needs a capital. A title may end in a number but not in a full
// stop, nor open with a dialogue dash.
TEST(TextBookNames, OnlyAnAuthorLineFollowedByATitleLineNamesTheBook) {
    const struct {
        const char* what;
        const char* text;  // UTF-8, written in cp1251
        const char* author;
        // The expected strings are cleaned up: "Фёдор  Сологуб" with two blanks comes back with
        // one, while a title in capitals keeps them.
        const char* title;  // both empty: nothing
    } cases[] = {
        {"name and capitals title", "Антон Чехов\r\nДРАМА НА ОХОТЕ\r\n(ИСТИННОЕ)\r\nВ один...\r\n",
         "Антон Чехов", "ДРАМА НА ОХОТЕ"},
        {"after blank lines, blanks around", "\r\n  \r\n Фёдор  Сологуб \n\nМелкий бес\nТекст.\n",
         "Фёдор Сологуб", "Мелкий бес"},
        {"initials", "А. П. Чехов\nПалата № 6\nТекст.\n", "А. П. Чехов", "Палата № 6"},
        {"hyphenated name", "Дмитрий Мамин-Сибиряк\nПриваловские миллионы\n",
         "Дмитрий Мамин-Сибиряк", "Приваловские миллионы"},
        {"a preface first", "ПРЕДИСЛОВИЕ АВТОРА К ТРЕТЬЕМУ ИЗДАНИЮ\nРоман начат в 1883 году\n", "",
         ""},
        {"a chapter heading", "Глава первая\n\nУтром над рекой стоял туман.\n", "", ""},
        {"a heading word in capitals", "Часть Первая\nВ деревне\n", "", ""},
        {"a sentence after the name", "Иван Петров\nЖил-был кот.\n", "", ""},
        {"a dialogue line after the name", "Иван Петров\n— Пойдём домой\n", "", ""},
        {"one word", "Пушкин\nПиковая дама\n", "", ""},
        {"four words", "Иван Петрович Сидоров Младший\nКнига\n", "", ""},
        {"a small letter", "Иван петров\nКнига\n", "", ""},
        {"a sentence first", "Жил-был кот.\nОн спал.\n", "", ""},
        {"a name and nothing after it", "Иван Петров\n", "", ""},
        {"a title too long",
         "Иван Петров\nОчень длинное название которое тянется и тянется слово за словом без конца "
         "и края\n",
         "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        // The table is UTF-8 for reading, but the function gets a cp1251 file, so a new row may
        // use only characters that cp1251 has, as «№» and «—» are.
        writeFile(d.file("book.txt"), text::utf8ToCp1251(c.text));
        const auto names = tagging::namesFromFirstLines(d.file("book.txt"));
        if (std::string(c.author).empty()) {
            // The message is evaluated only when the check fails, that is when names holds a
            // value, so reading through it is valid there.
            EXPECT_FALSE(names.has_value()) << names->author << " / " << names->title;
            continue;
        }
        // This must be an ASSERT, since the next lines read through the optional.
        ASSERT_TRUE(names.has_value());
        EXPECT_EQ(names->author, c.author);
        EXPECT_EQ(names->title, c.title);
    }
    // A file that can't be opened gives an empty result, not an exception.
    EXPECT_FALSE(tagging::namesFromFirstLines("/no/such/book.txt").has_value());
}

TEST(TextBookNames, TheCorpusTexts) {
    // This asks for the first text only. The loop deals with the other two by itself.
    VOCARTA_REQUIRE_CORPUS("pushkin_pikovaya_dama.txt");
    const struct {
        const char* file;
        const char* author;
        const char* title;
    } cases[] = {
        {"pushkin_pikovaya_dama.txt", "Александр Пушкин", "ПИКОВАЯ ДАМА"},
        {"chekhov_drama_na_okhote.txt", "Антон Чехов", "ДРАМА НА ОХОТЕ"},
        {"sologub_tyazhelye_sny.txt", "", ""},  // it begins with the author's preface
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = corpusFile(c.file);
        // A text absent from the corpus is passed over without failing, so a partial corpus checks
        // just the rows it has.
        if (path.empty()) continue;
        const auto names = tagging::namesFromFirstLines(path);
        // An empty author in the table means that no names may be found at all, not that an empty
        // name is returned.
        if (std::string(c.author).empty()) {
            EXPECT_FALSE(names.has_value());
            continue;
        }
        ASSERT_TRUE(names.has_value());
        EXPECT_EQ(names->author, c.author);
        EXPECT_EQ(names->title, c.title);
    }
}

}  // namespace
}  // namespace vocarta::testing
