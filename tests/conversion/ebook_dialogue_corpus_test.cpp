// Dialogue of the corpus e-books, imported and prepared as a conversion prepares them:
// nearly every paragraph that opens with a dash (em dash in one book, en dash in the
// others) must begin in the character's voice, on a line of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "conversion/conversion_state.h"
#include "conversion/text_preparation.h"
#include "import/book_import.h"
#include "support/line_preparation.h"
#include "support/test_support.h"
#include "text/line_reader.h"

namespace vocarta::conversion {
namespace {

using vocarta::testing::corpusFile;
using vocarta::testing::LinePreparation;

struct DialogueCount {
    int dashParagraphs = 0;    // book lines that open with a dash
    int inCharacterVoice = 0;  // prepared lines that open in the character's voice
};

DialogueCount countDialogue(const std::string& ebook) {
    const import::ImportedBook imported = import::importBook(ebook);
    DialogueCount n;
    for (const std::string& line : imported.lines) {
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        const char c = line[first];
        if (c == '\x96' || c == '\x97' || c == '-') ++n.dashParagraphs;
    }

    LinePreparation book(1e12);
    vocarta::testing::writeFile(book.bookFile(), import::importedText(imported));
    const std::string characterVoice = ".\\pit=" + std::to_string(book.p.speechPitch) + "\\.";
    book.prepareBook(book.bookFile(), [&] {
        if (book.s.line.rfind(characterVoice, 0) == 0) ++n.inCharacterVoice;
    });
    return n;
}

TEST(EbookDialogueCorpus, DashParagraphsBeginInTheCharactersVoice) {
    for (const char* name : {"ebooks/chekhov_anna_na_shee.fb2", "ebooks/chekhov_palata_no_6.epub",
                             "ebooks/dostoevsky_besy.fb2"}) {
        VOCARTA_REQUIRE_CORPUS(name);
        const DialogueCount n = countDialogue(corpusFile(name));
        ASSERT_GT(n.dashParagraphs, 20) << name;
        const double share = static_cast<double>(n.inCharacterVoice) / n.dashParagraphs;
        std::printf("%s: %d of %d dash paragraphs begin in the character's voice (%.1f %%)\n", name,
                    n.inCharacterVoice, n.dashParagraphs, 100.0 * share);
        EXPECT_GE(share, 0.98) << name;
    }
}

}  // namespace
}  // namespace vocarta::conversion
