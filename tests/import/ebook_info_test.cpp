// A book clicked in the library as the conversion will read it: through the import or as
// it is, and which plain-text books are offered recoding.
#include <gtest/gtest.h>

#include <optional>

#include "import/book_import.h"
#include "import/ebook_info.h"
#include "library/code_page.h"
#include "support/library_codecs.h"
#include "support/test_support.h"

namespace vocarta::import {
namespace {

using testing::iconvConvert;
using testing::TempDir;

const std::string kText =
    "Глава первая\r\n\r\nЖили-были дед да баба, и была у них курочка Ряба. Снесла курочка "
    "яичко, да не простое, а золотое. Дед бил, бил - не разбил.\r\n";

TEST(SelectBook, ThroughTheImportOrAsItIsAndTheRecodingOffered) {
    TempDir t;
    struct Case {
        const char* what;
        std::string file, bytes;
        bool imported;
        std::optional<int> recodeFrom;
    };
    const Case cases[] = {
        {"Windows-1251", "win.txt", iconvConvert(kText, "UTF-8", "CP1251"), false, std::nullopt},
        {"KOI8-R", "koi.txt", iconvConvert(kText, "UTF-8", "KOI8-R"), false, library::kCodeKoi},
        {"DOS 866", "dos.txt", iconvConvert(kText, "UTF-8", "CP866"), false, library::kCodeDos},
        {"UTF-8", "utf8.txt", kText, true, std::nullopt},
        {"UTF-16", "utf16.txt", "\xFF\xFE" + iconvConvert(kText, "UTF-8", "UTF-16LE"), true,
         std::nullopt},
        {"FB2", "kniga.fb2",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook "
         "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><body><section><title><p>Глава "
         "первая</p></title><p>Жили-были дед да баба.</p></section></body></FictionBook>",
         true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::writeFile(t.file(c.file), c.bytes);
        const SelectedBook b = selectBook(t.str(), c.file, {}, ".");
        EXPECT_EQ(b.info.error, "");
        EXPECT_EQ(b.info.bookPath, t.file(c.file));
        ASSERT_FALSE(b.info.preview.empty());
        // Read through the import, the book shows its text in Windows-1251 and the size of
        // that text; read as it is, the bytes of the file.
        if (c.imported) {
            EXPECT_EQ(b.info.preview.front(), testing::cp("Глава первая"));
            EXPECT_EQ(b.info.size, importedText(importBook(t.file(c.file))).size());
        } else {
            EXPECT_EQ(b.info.size, c.bytes.size());
        }
        EXPECT_EQ(b.recodeFrom, c.recodeFrom);
    }
}

TEST(SelectBook, ABookThatDoesNotReadIsOfferedNoRecoding) {
    TempDir t;
    testing::writeFile(t.file("bad.fb2"), "<FictionBook><body><p>обрыв");
    const SelectedBook broken = selectBook(t.str(), "bad.fb2", {}, ".");
    EXPECT_NE(broken.info.error, "");
    EXPECT_EQ(broken.recodeFrom, std::nullopt);
    const SelectedBook gone = selectBook(t.str(), "gone.txt", {}, ".");
    EXPECT_NE(gone.info.error, "");
    EXPECT_EQ(gone.recodeFrom, std::nullopt);
}

}  // namespace
}  // namespace vocarta::import
