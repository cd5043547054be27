// Dialog lines of a real book file (em dash, byte 151) on their way through prepareLine: they
// get the dialog markup in place of the narration prefix.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "conversion/conversion_state.h"
#include "conversion/text_preparation.h"
#include "support/line_preparation.h"
#include "support/test_support.h"
#include "text/cp1251.h"
#include "text/line_reader.h"

namespace vocarta::conversion {
namespace {

using vocarta::testing::LinePreparation;
using vocarta::testing::readCp1251Lines;

#define PRE ".\\pit=130\\.\\Spd=150\\.\\pau=500\\ "
#define AUTH " \\pit=90\\.\\Spd=136\\"
#define CHAR " \\pit=130\\.\\Spd=150\\"

TEST(DialogueMarkupThroughLinePreparation, EmDashLinesGetDialogMarkupNotNarrationPrefix) {
    LinePreparation book;
    std::vector<int> states;
    book.prepareBook(vocarta::testing::fixture("dialogue_book.txt"),
                     [&] { states.push_back(book.s.dialog); });

    const std::vector<std::string> expected = {
        PRE "- Пойдём домой , . " AUTH " - и улыбнулся .",
        // The dot pause of the ellipsis ends in a full stop, which makes the boundary.
        PRE "- Ну . \\pau=500\\." AUTH " - сказал он .",
        PRE "- А , . " AUTH " - сказал он , . " CHAR " - Б ,. " AUTH " - сказал он , . " CHAR
            " - В , . " AUTH " - сказал он , - Г .",
        // A dash inside a narration line switches no voice.
        ".\\pit=100\\.\\Spd=136\\.\\pau=500\\ Он ушёл - и всё .",
        // No "- " anywhere: neither the dialog prefix nor the narration prefix.
        "-Да .",
    };
    EXPECT_EQ(readCp1251Lines(book.chunkFile()), expected);
    EXPECT_EQ(states, (std::vector<int>{3, 3, 7, 0, 1}));
}

// The voices a marked line gives, as "C:words|A:words": a part begins at each pitch tag
// (130 the character, 90 the author); tags, punctuation and spacing left out.
std::string voicesOf(const std::string& marked) {
    std::string out, words;
    char voice = 0;
    auto flush = [&] {
        while (!words.empty() && words.back() == ' ') words.pop_back();
        if (voice && !words.empty())
            out += std::string(out.empty() ? "" : "|") + voice + ":" + words;
        words.clear();
    };
    for (std::size_t i = 0; i < marked.size(); ++i) {
        if (marked[i] == '\\') {
            std::size_t end = marked.find('\\', i + 1);
            std::string tag = marked.substr(i + 1, end - i - 1);
            if (tag.rfind("pit=", 0) == 0) {
                flush();
                voice = tag == "pit=130" ? 'C' : tag == "pit=90" ? 'A' : '?';
            }
            i = end;
        } else if (text::isLetter(marked[i])) {
            words += marked[i];
        } else if (!words.empty() && words.back() != ' ') {
            words += ' ';
        }
    }
    flush();
    return vocarta::testing::utf8(out);
}

TEST(DialogueMarkupThroughLinePreparation, RealDialogLinesGetTheirVoices) {
    std::vector<std::string> lines, expected;
    std::ifstream table(vocarta::testing::fixture("dialog-voices.tsv"));
    for (std::string row; std::getline(table, row);) {
        if (row.empty() || row[0] == '#') continue;
        lines.push_back(row.substr(0, row.find('\t')));
        expected.push_back(row.substr(row.find('\t') + 1));
    }
    ASSERT_GE(lines.size(), 10u);

    LinePreparation book;
    vocarta::testing::writeCp1251Lines(book.bookFile(), lines);
    book.prepareBook(book.bookFile());

    std::vector<std::string> got;
    for (const std::string& l : readCp1251Lines(book.chunkFile()))
        if (l.find("\\pit=") != std::string::npos) got.push_back(voicesOf(vocarta::testing::cp(l)));
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << lines[i];
}

}  // namespace
}  // namespace vocarta::conversion
