// Dialog lines of a real book file (em dash, byte 151) on their way through analiz: they
// get the dialog markup in place of the narration prefix.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "conversion/conversion_state.h"
#include "conversion/text_preparation.h"
#include "support/test_support.h"
#include "text/line_reader.h"

namespace vocarta::conversion {
namespace {

using vocarta::testing::readCp1251Lines;
using vocarta::testing::TempDir;

#define PRE ".\\pit=130\\.\\Spd=150\\.\\pau=500\\ "
#define AUTH " \\pit=90\\.\\Spd=136\\"
#define CHAR " \\pit=130\\.\\Spd=150\\"

TEST(DialogiThroughAnaliz, EmDashLinesGetDialogMarkupNotNarrationPrefix) {
    TempDir dir;
    const JobParameters p;
    ConversionState s;
    s.Dest = dir.str() + "/";
    s.nazvanie = "book";
    std::filesystem::create_directory(s.bookFolder());
    s.maximum = 1e9;

    text::LineReader book(vocarta::testing::fixture("dialogi_book.txt"));
    TextPreparation prep(s, p, nullptr, nullptr);
    prep.setBook(&book);
    s.nextNomer(p);
    prep.openChunk();
    s.razmer = kChunkFillStart;
    std::vector<int> states;
    while (book.next(s.stroka)) {
        prep.analiz();
        states.push_back(s.dialog);
    }
    prep.closeChunk();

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
    EXPECT_EQ(readCp1251Lines(s.bookFolder() + "/0001.txt"), expected);
    EXPECT_EQ(states, (std::vector<int>{3, 3, 7, 0, 1}));
}

}  // namespace
}  // namespace vocarta::conversion
