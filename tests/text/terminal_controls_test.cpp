// Another program's output quoted in a message keeps its words and loses what would steer
// the terminal.
#include <gtest/gtest.h>

#include "text/shown_text.h"

// Tabs, carriage returns and line feeds are control characters too, but they lay out the quoted
// text and must survive. A sequence the input cuts short is dropped whole, leaving no stray
// parameters.
TEST(WithoutTerminalControls, LeavesTheWordsAndDropsEverySequence) {
    struct Case {
        const char* name;
        // A hex escape takes in every hex digit after it, so the eight-bit CSI literal is split:
        // unsplit, the digits 31 would join \x9b.
        std::string in, out;
    } cases[] = {
        {"clear to end of line and cursor up", "1.0\x1b[K\x1b[A\x1b[A\r  200/1151",
         "1.0\r  200/1151"},
        {"colours with parameters", "\x1b[1;31mошибка\x1b[0m: диск", "ошибка: диск"},
        {"private mode", "\x1b[?25lпрогресс\x1b[?25h", "прогресс"},
        {"window title ended by BEL", "\x1b]0;lame\x07готово", "готово"},
        {"window title ended by ESC \\", "\x1b]2;x\x1b\\готово", "готово"},
        {"character set and keypad modes", "\x1b(Ba\x1b=b", "ab"},
        {"eight-bit CSI as UTF-8",
         "a\xc2\x9b"
         "31mb",
         "ab"},
        {"bell, backspace and delete", "a\x07\x08\x7f b", "a b"},
        {"tabs, line ends and Russian kept", "Кадр\t1\r\nКадр\t2\n", "Кадр\t1\r\nКадр\t2\n"},
        {"a sequence cut off at the end", "конец\x1b[12", "конец"},
        {"a lone ESC at the end", "конец\x1b", "конец"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vocarta::text::withoutTerminalControls(c.in), c.out) << c.name;
}
