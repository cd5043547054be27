// Dialog markup: voice prefix, boundaries between direct speech and author's remarks,
// their separators and the state reached.
#include "conversion/dialogue_markup.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace vocarta::conversion {
namespace {

using vocarta::testing::cp;
using vocarta::testing::utf8;

// One row of the table. Each row goes in with state 1. The state it reaches is 2 plus the number
// of boundaries marked, so "- Просто слова ." gives 2 and a line with two boundaries gives 4; a
// line without "- " anywhere stays at 1.
struct Case {
    const char* name;
    const char* in;        // UTF-8, as prepareLine hands the line over
    const char* expected;  // UTF-8
    int state;
};

// Default voices: character 130/150, author 90/136, pause 500.
#define PRE ".\\pit=130\\.\\Spd=150\\.\\pau=500\\ "
// A voice switch brings its own leading blank but ends at the backslash. The blanks before the
// dash come from the input line, which is why the expected texts go on with " - ", "  - " or "- "
// after it.
#define AUTH " \\pit=90\\.\\Spd=136\\"
#define CHAR " \\pit=130\\.\\Spd=150\\"

// Full stop, "!" and "?" close a part without an added separator, while comma, semicolon and colon
// get an extra full stop. The comma's form depends on the state: usually ", . ", but in state 4 a
// comma with at most one blank before the dash gives ",. ". In five_boundaries_then_author_voice
// only the comma after "Б", met in state 4, takes the short form; the one after "В", met in state
// 6, is back to ", . ".
const Case kCases[] = {
    {"first_example", "- Привет , - сказал он . - Как дела ?",
     PRE "- Привет , . " AUTH " - сказал он ." CHAR " - Как дела ?", 4},
    {"second_example_state4_comma", "- Ну , - сказал он , - пошли , - и махнул рукой .",
     PRE "- Ну , . " AUTH " - сказал он , . " CHAR " - пошли ,. " AUTH " - и махнул рукой .", 5},
    {"dash_without_space_anywhere", "-Да .", "-Да .", 1},
    {"start_inside_prefix", "-Да , - сказал он .", PRE "-Да , . " AUTH " - сказал он .", 3},
    // The boundary nearest the search start wins, whichever pattern it is.
    {"nearest_boundary_not_list_order", "- Стой ! - крикнул часовой . - Кто идёт ?",
     PRE "- Стой !" AUTH " - крикнул часовой ." CHAR " - Кто идёт ?", 4},
    {"earlier_full_stop_beats_later_comma", "- Ну . - да , - нет .",
     PRE "- Ну ." AUTH " - да , . " CHAR " - нет .", 4},
    {"nearest_after_remark_too", "- Да ! - сказал он ; - иди , - и ушёл . - Нет .",
     PRE "- Да !" AUTH " - сказал он ; . " CHAR " - иди ,. " AUTH " - и ушёл ." CHAR " - Нет .", 6},
    {"colon_never_ends_speech", "- Слушай : - это важно .", PRE "- Слушай : - это важно .", 2},
    {"colon_ends_remark", "- Ну , - сказал он : - иди .",
     PRE "- Ну , . " AUTH " - сказал он : . " CHAR " - иди .", 4},
    {"semicolon_no_space_ends_remark", "- Ну ! - сказал он ;- иди .",
     PRE "- Ну !" AUTH " - сказал он ; . " CHAR "- иди .", 4},
    {"three_spaces_no_boundary", "- Да ,   - нет .", PRE "- Да ,   - нет .", 2},
    {"two_spaces_boundary", "- Да ?  - нет .", PRE "- Да ?" AUTH "  - нет .", 3},
    {"no_boundary", "- Просто слова .", PRE "- Просто слова .", 2},
    {"state4_two_space_comma", "- А . - сказал он . - Б ,  - сказал он .",
     PRE "- А ." AUTH " - сказал он ." CHAR " - Б , . " AUTH "  - сказал он .", 5},
    {"state4_no_space_comma", "- А . - он . - Б ,- он .",
     PRE "- А ." AUTH " - он ." CHAR " - Б ,. " AUTH "- он .", 5},
    {"five_boundaries_then_author_voice",
     "- А , - сказал он , - Б , - сказал он , - В , - сказал он , - Г .",
     PRE "- А , . " AUTH " - сказал он , . " CHAR " - Б ,. " AUTH " - сказал он , . " CHAR
         " - В , . " AUTH " - сказал он , - Г .",
     7},
};

TEST(DialogMarkupTest, TableOfLines) {
    // One const object serves every row, so progress through a line is carried by the dialog
    // variable alone, which has to start again at 1 for each row.
    const DialogMarkup markup{JobParameters{}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The markup works on cp1251 bytes, so the row is converted on the way in and back to
        // UTF-8 for a readable comparison.
        std::string line = cp(c.in);
        int dialog = 1;
        markup.markDialogue(line, dialog);
        EXPECT_EQ(utf8(line), c.expected);
        EXPECT_EQ(dialog, c.state);
    }
}

// All five settings get values other than the defaults in the table above, so a voice or pause
// written as a constant would show. A pause of 0 is still written out as a tag.
TEST(DialogMarkupTest, UsesTheSliderValues) {
    JobParameters p;
    p.speechPitch = 70;
    p.speechSpeed = 190;
    p.authorPitch = 188;
    p.authorSpeed = 135;
    p.paragraphPause = 0;
    const DialogMarkup markup{p};
    std::string line = cp("- Привет , - сказал он . - Как дела ?");
    int dialog = 1;
    markup.markDialogue(line, dialog);
    // The pause stands only in the opening prefix, not in the later voice switches. The two blanks
    // before the author's tag are the end of the ", . " separator and the tag's own leading blank;
    // after "он ." no separator is added, so one blank remains.
    EXPECT_EQ(utf8(line),
              ".\\pit=70\\.\\Spd=190\\.\\pau=0\\ - Привет , .  \\pit=188\\.\\Spd=135\\ - сказал "
              "он . \\pit=70\\.\\Spd=190\\ - Как дела ?");
    EXPECT_EQ(dialog, 4);
}

// A long line full of dashes: the markup stops after five boundaries and leaves the
// rest as it was. Boundaries use "!", so every state scans the whole line for the
// other patterns and finds none.
TEST(DialogMarkupTest, MegabyteLineWithManyDashes) {
    // The unit is 7 bytes in cp1251, so n is 1048576 / 7 = 149796 and the line comes to just over
    // a megabyte.
    const std::string unit = cp("да ! - ");
    const std::size_t n = (1u << 20) / unit.size();
    std::string line = "- ";
    for (std::size_t k = 0; k < n; ++k) line += unit;
    line += cp("да .");

    const DialogMarkup markup{JobParameters{}};
    // The expected line is put together from the markup's own prefix and voice strings, so this
    // test checks where they are placed, not how they are spelt.
    std::string expected = markup.characterPrefix() + "- ";
    // The line opens in the character's voice, so the first boundary (k = 0) switches to the
    // author and the voices alternate from there, ending with the author at k = 4. That makes
    // state 2 + 5 = 7.
    for (int k = 0; k < 5; ++k)
        expected +=
            cp("да !") + (k % 2 == 0 ? markup.toAuthorVoice() : markup.toCharacterVoice()) + " - ";
    for (std::size_t k = 5; k < n; ++k) expected += unit;
    expected += cp("да .");

    int dialog = 1;
    markup.markDialogue(line, dialog);
    EXPECT_EQ(dialog, 7);
    ASSERT_EQ(line.size(), expected.size());
    // EXPECT_EQ would print both megabyte strings on a mismatch; the size check before it already
    // gives a short hint.
    EXPECT_TRUE(line == expected);
}

}  // namespace
}  // namespace vocarta::conversion
