// What a download site or a converter puts around a book's text: the site's banners, a
// publisher's blurb under «Annotation», a cover page, and notes that only a class name or a
// document title marks. None of it is read out with the text.
#include <gtest/gtest.h>
#include <zip.h>

#include "import/book_import.h"
#include "import/book_text.h"
#include "support/test_support.h"

namespace vocarta::front_matter_test {
namespace {

using vocarta::testing::cp;
using vocarta::testing::TempDir;
using vocarta::testing::utf8;

TEST(ImportFrontMatter, DownloadBannersAreKnownAndTheTextIsNot) {
    // chekhov_palata_no_6.epub and chekhov_anna_na_shee.fb2 carry the first two.
    for (const char* banner : {"Больше книг Вы можете скачать на сайте - Knigochei.net",
                               "Спасибо, что скачали книгу в бесплатной электронной библиотеке "
                               "Royallib.ru",
                               "Все книги автора: http://royallib.ru/author/chehov.html",
                               "Эта книга скачана с сайта www.example.org"})
        EXPECT_TRUE(import::isDownloadBanner(cp(banner))) << banner;
    // Sentences of the corpus books with a book, a site or a dotted word in them.
    for (const char* text :
         {"Вы же ведь знаете, у меня книг нет, я не читаю.",  // dostoevsky_besy.fb2
          "В книгу вошла повесть А.П.Чехова «Палата № 6».",   // chekhov_palata_no_6.epub
          "Сайт нашего уезда. Он поехал в г. Орел.", "jurgennt.nm.ru",
          // A story that names a site in passing.
          "Он зашёл на сайт yandex.ru и долго читал.", "Он заказал книги с ozon.ru."})
        EXPECT_FALSE(import::isDownloadBanner(cp(text))) << text;
}

void writeEpub(const std::string& path,
               const std::vector<std::pair<std::string, std::string>>& documents) {
    std::string manifest, spine;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const std::string id = "d" + std::to_string(i);
        manifest += "<item id=\"" + id + "\" href=\"" + documents[i].first +
                    "\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
    }
    std::vector<std::pair<std::string, std::string>> entries = {
        {"mimetype", "application/epub+zip"},
        {"META-INF/container.xml",
         "<?xml version=\"1.0\"?><container xmlns=\"urn:oasis:names:tc:opendocument:xmlns:"
         "container\" version=\"1.0\"><rootfiles><rootfile full-path=\"content.opf\" "
         "media-type=\"application/oebps-package+xml\"/></rootfiles></container>"},
        {"content.opf",
         "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">"
         "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Книга</dc:title>"
         "<dc:description>О книге.</dc:description></metadata><manifest>" +
             manifest + "</manifest><spine>" + spine + "</spine></package>"}};
    for (const auto& d : documents) entries.push_back(d);
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, bytes] : entries) {
        zip_source_t* s = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        ASSERT_GE(zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

std::string xhtml(const std::string& title, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><html "
           "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>" +
           title + "</title></head><body>" + body + "</body></html>";
}

std::vector<std::string> textOf(const import::ImportedBook& b) {
    std::vector<std::string> out;
    for (const auto& l : b.lines)
        if (!l.empty()) out.push_back(utf8(l));
    return out;
}

// The shapes of chekhov_palata_no_6.epub (a blurb under «Annotation» first, banners inside
// chapters) and of converters that mark notes by a class or a document title only.
TEST(ImportFrontMatter, EpubBlurbCoverBannersAndNotesStayOutOfTheText) {
    TempDir t;
    writeEpub(t.file("b.epub"),
              {{"cover.xhtml", xhtml("Cover", "<h1>Cover</h1><img src=\"c.jpg\"/>")},
               {"a.xhtml", xhtml("Annotation", "<h1>Annotation</h1><p>В книгу вошла повесть.</p>")},
               {"c1.xhtml", xhtml("I",
                                  "<h2>I</h2><div class=\"paragraph\">В больничном дворе "
                                  "стоит флигель.</div><div class=\"paragraph\">Больше книг "
                                  "Вы можете скачать на сайте - Knigochei.net</div>")},
               {"c2.xhtml", xhtml("II",
                                  "<h2>II</h2><p>Он умер.</p><div class=\"footnotes\">"
                                  "<p>Сноска в главе.</p></div>")},
               {"n.xhtml", xhtml("Примечания", "<div><p>1</p><p>В будущем (лат.).</p></div>")}});
    const import::ImportedBook b = import::importBook(t.file("b.epub"));
    EXPECT_EQ(textOf(b), (std::vector<std::string>{"I", "В больничном дворе стоит флигель.", "II",
                                                   "Он умер."}));
    EXPECT_EQ(b.metadata.annotation, "О книге.");
    const import::ImportedBook withNotes = import::importBook(t.file("b.epub"), {true});
    const auto all = textOf(withNotes);
    for (const char* note : {"Сноска в главе.", "В будущем (лат.)."})
        EXPECT_NE(std::find(all.begin(), all.end(), note), all.end()) << note;
}

}  // namespace
}  // namespace vocarta::front_matter_test
