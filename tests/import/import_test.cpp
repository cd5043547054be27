// The import of e-books and plain text into the Windows-1251 book text: each element kind,
// code page and line end, the character mapping, every kind of bad input, the real books
// of the corpus, and the same chunk files from an FB2 as from its plain text.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "import/book_import.h"
#include "import/book_metadata.h"
#include "import/book_text.h"
#include "import/zip_archive.h"
#include "support/cli_run.h"
#include "support/library_codecs.h"
#include "support/test_support.h"
#include "text/error.h"

using namespace vocarta::testing;
namespace imp = vocarta::import;
namespace fs = std::filesystem;

namespace {

// Writes a zip archive of (name, bytes) entries.
void writeZip(const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& entries) {
    // The ASSERT macros below leave the function with a plain return, which is why the helper
    // returns void. A failure marks the test as failed, but the caller goes on running.
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, bytes] : entries) {
        // The last argument, 0, tells libzip not to free the buffer. It is not copied either: the
        // bytes are read when the archive is closed, so `entries` has to stay alive until
        // zip_close below.
        zip_source_t* s = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        // Once added, the source belongs to the archive, so it is not freed here. The flag marks
        // the entry name as UTF-8.
        ASSERT_GE(zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8), 0);
    }
    // The archive is written to disk here, and the entry buffers are read at this point. A write
    // error shows up as a nonzero result, so this check covers the whole write.
    ASSERT_EQ(zip_close(z), 0);
}

std::string fb2(const std::string& bodies, const std::string& description = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
           "xmlns:l=\"http://www.w3.org/1999/xlink\"><description><title-info>" +
           description + "</title-info></description>" + bodies + "</FictionBook>\n";
}

// The book's lines are held in Windows-1251, while the expected strings in this source are UTF-8,
// so the lines are converted before they are compared.
std::vector<std::string> utf8Lines(const imp::ImportedBook& b) {
    std::vector<std::string> v;
    for (const auto& l : b.lines) v.push_back(utf8(l));
    return v;
}

// Goes through a real file because importBook takes a path. Reusing a name overwrites the earlier
// file, so a loop can import many cases in one temporary folder.
imp::ImportedBook importBytes(const TempDir& t, const std::string& name, const std::string& bytes,
                              bool notes = false) {
    writeFile(t.file(name), bytes);
    return imp::importBook(t.file(name), imp::ImportOptions{notes});
}

// Points to the package at OEBPS/content.opf. An archive that uses this constant must store its
// OPF under that path, and the manifest's hrefs are then relative to OEBPS/.
const std::string kContainer =
    "<?xml version=\"1.0\"?><container version=\"1.0\" "
    "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
    "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
    "</rootfiles></container>";

// The manifest and the metadata are wrapped here, but `spine` must bring its own <spine> element.
// That lets one test pass an empty `<spine/>`.
std::string opf(const std::string& manifest, const std::string& spine, const std::string& meta) {
    return "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
           "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" +
           meta + "</metadata><manifest>" + manifest + "</manifest>" + spine + "</package>";
}

// The head carries a title "t" and a style rule as bait. Neither belongs to the text, so a test
// that compares the full list of lines fails if one leaks into the book.
std::string xhtml(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\" "
           "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>t</title>"
           "<style>p{color:red}</style></head><body>" +
           body + "</body></html>";
}

}  // namespace

// Runs a table of bodies through importBytes and compares the full list of lines, so a surplus
// line or blank line fails just as a lost one does. An empty string in `lines` is a blank line of
// the book text, such as the one that follows a heading.
TEST(ImportFb2, EachElementKind) {
    TempDir t;
    struct Case {
        const char* what;
        std::string body;
        std::vector<std::string> lines;
    } cases[] = {
        {"section titles are heading lines of their own",
         "<body><section><title><p>Часть первая</p><p>Глава "
         "1</p></title><p>Текст.</p></section></body>",
         {"Часть первая", "Глава 1", "", "Текст."}},
        {"a long title gets a full stop so it is not joined with the text",
         "<body><section><title><p>Глава, в которой ничего особенного не происходит совсем</p>"
         "</title><p>Текст.</p></section></body>",
         {"Глава, в которой ничего особенного не происходит совсем.", "", "Текст."}},
        {"inline markup dropped, its text kept; white space collapsed",
         "<body><p>  Это <emphasis>очень</emphasis>\n  <strong>важно</strong>. </p></body>",
         {"Это очень важно."}},
        {"subtitle and empty-line",
         "<body><p>Раз.</p><empty-line/><subtitle>* * *</subtitle><p>Два.</p></body>",
         {"Раз.", "", "* * *", "", "Два."}},
        {"epigraph with its author",
         "<body><epigraph><p>Слова.</p><text-author>Автор</text-author></epigraph><p>Текст.</p></"
         "body>",
         {"Слова.", "Автор", "", "Текст."}},
        {"poem: a verse line a line, stanzas apart",
         "<body><poem><title><p>Стих</p></title><stanza><v>Строка один</v><v>Строка "
         "два</v></stanza>"
         "<stanza><v>Строка три</v></stanza></poem></body>",
         {"Стих", "", "Строка один", "Строка два", "", "Строка три"}},
        {"cite",
         "<body><cite><p>Цитата.</p><text-author>Кто-то</text-author></cite></body>",
         {"Цитата.", "Кто-то"}},
        {"note references out, notes body out",
         "<body><p>Слово<a l:href=\"#n1\" type=\"note\">[1]</a> и другое<a "
         "l:href=\"#t1\">*</a>.</p>"
         "</body><body name=\"notes\"><section id=\"n1\"><title><p>1</p></title><p>Сноска.</p>"
         "</section><section id=\"t1\"><p>Перевод.</p></section></body>",
         {"Слово и другое."}},
        {"elements FB2 does not define are left out",
         "<body><myheader><p>Скачано с сайта</p></myheader><p>Текст.</p></body>",
         {"Текст."}},
        {"an ordinary link keeps its text",
         "<body><p>См. <a l:href=\"http://example.org\">сайт</a>.</p></body>",
         {"См. сайт."}},
    };
    // A mismatch is reported with `what` and the loop goes on, so one run shows which element
    // kinds are broken.
    for (const auto& c : cases) {
        EXPECT_EQ(utf8Lines(importBytes(t, "b.fb2", fb2(c.body))), c.lines) << c.what;
    }
}

TEST(ImportFb2, MarkupErrorsAreMendedWithAWarning) {
    TempDir t;
    // An HTML entity XML does not know, and a tag closed in the wrong place.
    const imp::ImportedBook b = importBytes(
        t, "b.fb2",
        fb2("<body><p>Раз&nbsp;два&mdash;три.</p>\n<p>Четыре <emphasis>пять.</p></body>"));
    // The unknown entities are resolved rather than lost: &nbsp; ends as a plain space, and
    // &mdash; as a dash, which Windows-1251 has.
    EXPECT_EQ(utf8Lines(b).front(), "Раз два—три.");
    // rfind with position 0 is a test for "starts with". Just the beginning of the last line is
    // fixed, because the wrongly closed tag leaves it open what the mended tree puts after it.
    EXPECT_EQ(utf8Lines(b).back().rfind("Четыре пять.", 0), 0u) << utf8Lines(b).back();
    // Two entities and a misplaced tag still add up to one warning. It has to be an ASSERT, as the
    // next line reads element 0.
    ASSERT_EQ(b.warnings.size(), 1u);
    EXPECT_NE(b.warnings[0].find("есть ошибки (одна — в строке "), std::string::npos)
        << b.warnings[0];
}

// With notes asked for, the reference number is still taken out of the sentence. The notes follow
// the main text under a heading, and the note's own title "1" becomes a heading line too, with a
// blank line on either side.
TEST(ImportFb2, NotesOnRequestUnderTheirHeading) {
    TempDir t;
    const std::string book =
        fb2("<body><p>Слово<a l:href=\"#n1\" type=\"note\">1</a>.</p></body>"
            "<body name=\"notes\"><section "
            "id=\"n1\"><title><p>1</p></title><p>Сноска.</p></section></body>");
    EXPECT_EQ(utf8Lines(importBytes(t, "b.fb2", book, true)),
              (std::vector<std::string>{"Слово.", "", "Примечания", "", "1", "", "Сноска."}));
    // A notes body with its own «Примечания» title gets no second one.
    const std::string titled =
        fb2("<body><p>Текст.</p></body><body name=\"notes\"><title><p>Примечания</p></title>"
            "<section id=\"n1\"><p>Сноска.</p></section></body>");
    // The title of the notes body is used as the heading, so the word stands once in the result.
    EXPECT_EQ(utf8Lines(importBytes(t, "b.fb2", titled, true)),
              (std::vector<std::string>{"Текст.", "", "Примечания", "", "Сноска."}));
}

// Takes one book from a Windows-1251 XML file through the metadata and cover to the files written
// beside the text, and then reads the metadata back.
TEST(ImportFb2, Cp1251XmlMetadataAndCover) {
    TempDir t;
    const std::string description =
        "<author><first-name>Иван</first-name><middle-name>Петрович</middle-name>"
        "<last-name>Сидоров</last-name></author><author><nickname>Аноним</nickname></author>"
        "<book-title>Повесть</book-title><annotation><p>Первый "
        "абзац.</p><p>Второй.</p></annotation>"
        "<date value=\"1901-01-01\">1901</date><lang>ru</lang>"
        "<sequence name=\"Серия\" number=\"3\"/><coverpage><image l:href=\"#c.png\"/></coverpage>";
    std::string xml =
        fb2("<body><p>Ёлка.</p></body><binary id=\"c.png\" content-type=\"image/png\">"
            "iVBORw0KGgo=</binary>",
            description);
    // The first "UTF-8" in the string is the one in the XML declaration, and 5 is its length. The
    // declared encoding has to change together with the bytes, which cp() converts on the next
    // line. With just one of the two changed, the Cyrillic text would be misread.
    xml.replace(xml.find("UTF-8"), 5, "windows-1251");
    const imp::ImportedBook b = importBytes(t, "b.fb2", cp(xml));
    EXPECT_EQ(utf8Lines(b), (std::vector<std::string>{"Ёлка."}));
    EXPECT_EQ(b.metadata.title, "Повесть");
    // The name parts are joined in the order first, middle, last, with single spaces. An author
    // without them is listed under the nickname.
    EXPECT_EQ(b.metadata.authors, (std::vector<std::string>{"Иван Петрович Сидоров", "Аноним"}));
    EXPECT_EQ(b.metadata.series, "Серия");
    EXPECT_EQ(b.metadata.seriesNumber, 3);
    EXPECT_EQ(b.metadata.year, 1901);
    EXPECT_EQ(b.metadata.language, "ru");
    // The paragraphs of the annotation are joined with a line feed, without a blank line between
    // them.
    EXPECT_EQ(b.metadata.annotation, "Первый абзац.\nВторой.");
    EXPECT_EQ(b.coverExtension, "png");
    // The picture in the book is nothing more than the eight bytes of the PNG signature, which is
    // enough for it to be kept as a cover.
    EXPECT_EQ(b.cover, std::string("\x89PNG\r\n\x1A\n", 8));

    // Written beside the text and read back as the tags will read it.
    imp::writeImportedBook(b, t.file("out.txt"), false);
    // The cover's name comes from the text's name: out.txt gives out.cover.png, with the extension
    // taken from coverExtension.
    EXPECT_EQ(readFile(t.file("out.cover.png")), b.cover);
    auto m = imp::readBookMetadata(t.file("out.txt"));
    // Stops the test here if nothing was read, because the lines below dereference the result.
    ASSERT_TRUE(m);
    EXPECT_EQ(m->title, "Повесть");
    EXPECT_EQ(m->authors, b.metadata.authors);
    EXPECT_EQ(m->seriesNumber, 3);
    EXPECT_EQ(m->year, 1901);
    // The cover comes back as a full path beside the text, whereas `source` below is the bare name
    // of the imported file, without its folder.
    EXPECT_EQ(m->coverFile, t.file("out.cover.png"));
    EXPECT_EQ(m->source, "b.fb2");
    // A text without a metadata file gives an empty result rather than an exception.
    EXPECT_FALSE(imp::readBookMetadata(t.file("none.txt")));
}

TEST(ImportHtml, BlocksHeadingsAndWhatIsLeftOut) {
    TempDir t;
    // Mixes what must be read with what must not: the script, the style, the navigation, the
    // superscript note mark and the footnote aside have to vanish without leaving an empty line
    // behind.
    const std::string html =
        "<html><head><title>Заглавие</title><script>var x = 1;</script></head><body>"
        "<nav><a href=\"#a\">Оглавление</a></nav><h1>Глава&nbsp;I</h1>"
        "<p>Абзац с <i>курсивом</i><sup>[1]</sup>.</p><div>Текст в div.</div>"
        "<ul><li>Пункт один.</li><li>Пункт два.</li></ul><blockquote>Цитата.</blockquote>"
        "<p>Строка<br>после "
        "разрыва.</p><div><p>Вложенный.</p></div><style>p{}</style>"
        "<aside epub:type=\"footnote\"><p>Сноска.</p></aside></body></html>";
    const imp::ImportedBook b = importBytes(t, "b.html", html);
    // A <br> ends the line, so one paragraph gives two. A <p> inside a <div> gives one line, not
    // two. A blank line follows the heading, while ordinary blocks stand directly under one
    // another.
    EXPECT_EQ(utf8Lines(b),
              (std::vector<std::string>{"Глава I", "", "Абзац с курсивом.", "Текст в div.",
                                        "Пункт один.", "Пункт два.", "Цитата.", "Строка",
                                        "после разрыва.", "Вложенный."}));
    // The title is taken from the head's <title>, not from the first heading, which reads
    // differently on purpose.
    EXPECT_EQ(b.metadata.title, "Заглавие");
    EXPECT_EQ(b.headings, 1u);
    // A note of the document itself only with the notes.
    EXPECT_EQ(utf8Lines(importBytes(t, "b.html", html, true)).back(), "Сноска.");
    // An HTML file that declares no encoding and is not UTF-8 is read as Windows-1251.
    EXPECT_EQ(utf8Lines(importBytes(t, "c.htm", cp("<p>Привет.</p>"))),
              (std::vector<std::string>{"Привет."}));
}

// Builds an EPUB in which the manifest order, the file names and the notes file each differ from
// the simple case, then imports it without and with notes.
TEST(ImportEpub, SpineOrderMetadataCoverAndNotes) {
    TempDir t;
    // Chapter 2 is listed before chapter 1, so reading in manifest order would fail the test.
    // "ch%202.xhtml" has to be percent-decoded to find the entry "ch 2.xhtml", and "../cover.jpg"
    // has to climb from OEBPS/ to the root of the archive.
    const std::string manifest =
        "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
        "properties=\"nav\"/>"
        "<item id=\"c2\" href=\"text/ch%202.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"c1\" href=\"text/ch1.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"n\" href=\"text/notes.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"img\" href=\"../cover.jpg\" media-type=\"image/jpeg\" "
        "properties=\"cover-image\"/>";
    // The navigation and the notes are part of the spine, so they have to be recognised and left
    // out. Following the spine alone would read them as chapters.
    const std::string spine =
        "<spine><itemref idref=\"nav\"/><itemref idref=\"c1\"/><itemref idref=\"c2\"/>"
        "<itemref idref=\"n\"/></spine>";
    // The description is escaped HTML: the XML parser turns it into <p>О книге.</p>, and the
    // importer still has to strip those tags. The series index "2.0" is a decimal that must become
    // the whole number 2.
    const std::string meta =
        "<dc:title>Книга</dc:title><dc:creator>Автор Первый</dc:creator>"
        "<dc:language>ru</dc:language><dc:date>2006-06-01</dc:date>"
        "<dc:description>&lt;p&gt;О книге.&lt;/p&gt;</dc:description>"
        "<meta name=\"calibre:series\" content=\"Классика\"/>"
        "<meta name=\"calibre:series_index\" content=\"2.0\"/>";
    writeZip(t.file("b.epub"),
             {{"mimetype", "application/epub+zip"},
              {"META-INF/container.xml", kContainer},
              {"OEBPS/content.opf", opf(manifest, spine, meta)},
              {"OEBPS/nav.xhtml", xhtml("<nav epub:type=\"toc\"><ol><li>Глава</li></ol></nav>")},
              {"OEBPS/text/ch1.xhtml",
               xhtml("<h2>I</h2><p>Первый<a href=\"notes.xhtml#n1\"><sup>[1]</sup></a>.</p>"
                     "<script>x()</script>")},
              {"OEBPS/text/ch 2.xhtml", xhtml("<h2>II</h2><div class=\"paragraph\">Второй.</div>")},
              {"OEBPS/text/notes.xhtml", xhtml("<h1>Примечания</h1><p id=\"n1\">Сноска.</p>")},
              {"cover.jpg", "\xFF\xD8\xFFjpeg"}});
    const imp::ImportedBook b = imp::importBook(t.file("b.epub"));
    // A blank line parts the two chapters even though they come from separate files. The note mark
    // is gone together with its link, leaving the full stop directly after the word.
    EXPECT_EQ(utf8Lines(b),
              (std::vector<std::string>{"I", "", "Первый.", "", "II", "", "Второй."}));
    EXPECT_EQ(b.metadata.title, "Книга");
    EXPECT_EQ(b.metadata.authors, (std::vector<std::string>{"Автор Первый"}));
    EXPECT_EQ(b.metadata.year, 2006);
    EXPECT_EQ(b.metadata.annotation, "О книге.");
    EXPECT_EQ(b.metadata.series, "Классика");
    EXPECT_EQ(b.metadata.seriesNumber, 2);
    // The few bytes after the signature are no real image. The leading FF D8 FF of a JPEG is what
    // lets the file pass as the type the manifest declares.
    EXPECT_EQ(b.cover, "\xFF\xD8\xFFjpeg");
    // {true} fills the options structure from its first field, the same one importBytes sets
    // through `notes`.
    const imp::ImportedBook withNotes = imp::importBook(t.file("b.epub"), {true});
    EXPECT_EQ(utf8Lines(withNotes).back(), "Сноска.");
    // The search runs over the raw lines, which are Windows-1251, so the heading is converted with
    // cp() instead of being compared as UTF-8.
    EXPECT_NE(std::find(withNotes.lines.begin(), withNotes.lines.end(), cp("Примечания")),
              withNotes.lines.end());
}

// Imports the same short text in ten encodings with three kinds of line end, thirty files in all,
// and expects identical lines from them. No encoding is named to the importer, so this checks how
// it recognises them.
TEST(ImportText, EachCodePageAndLineEnd) {
    TempDir t;
    // The sample has a blank line inside, no line end after its last line, the letter ё and a pair
    // of guillemets.
    const std::string text = "Глава первая\nЖили-были «дед» и баба, ёж.\n\nКонец.";
    const std::vector<std::string> expected = {"Глава первая", "Жили-были «дед» и баба, ёж.", "",
                                               "Конец."};
    // With the byte order spelled out in the name, iconv writes no byte order mark. The cases with
    // a mark therefore add it by hand, and those without one show that the order is worked out
    // from the text itself.
    auto utf16 = [](const std::string& utf8Text, bool be) {
        return iconvConvert(utf8Text, "UTF-8", be ? "UTF-16BE" : "UTF-16LE");
    };
    struct Encoding {
        const char* name;
        std::function<std::string(const std::string&)> encode;
    } encodings[] = {
        {"UTF-8", [](const std::string& s) { return s; }},
        {"UTF-8 with BOM", [](const std::string& s) { return "\xEF\xBB\xBF" + s; }},
        {"UTF-16 LE with BOM", [&](const std::string& s) { return "\xFF\xFE" + utf16(s, false); }},
        {"UTF-16 BE with BOM", [&](const std::string& s) { return "\xFE\xFF" + utf16(s, true); }},
        {"UTF-16 LE without BOM", [&](const std::string& s) { return utf16(s, false); }},
        {"UTF-16 BE without BOM", [&](const std::string& s) { return utf16(s, true); }},
        {"Windows-1251", [](const std::string& s) { return iconvConvert(s, "UTF-8", "CP1251"); }},
        {"DOS 866", [](const std::string& s) { return iconvConvert(s, "UTF-8", "CP866"); }},
        {"KOI8-R", [](const std::string& s) { return iconvConvert(s, "UTF-8", "KOI8-R"); }},
        {"ISO 8859-5", [](const std::string& s) { return iconvConvert(s, "UTF-8", "ISO-8859-5"); }},
    };
    for (const char* end : {"\r\n", "\n", "\r"}) {
        std::string withEnds;
        // The line ends are swapped while the text is still UTF-8 and encoded afterwards. In the
        // UTF-16 cases, CR and LF thus become two-byte units like the letters.
        for (char c : text) withEnds += c == '\n' ? std::string(end) : std::string(1, c);
        for (const auto& e : encodings) {
            // DOS 866, KOI8-R and ISO 8859-5 lack the guillemets; they hold plain quotes.
            std::string source = withEnds;
            const std::string name = e.name;
            // These three are compared by name, so the strings must match the `encodings` table
            // exactly.
            const bool byteCodePage = name == "DOS 866" || name == "KOI8-R" || name == "ISO 8859-5";
            std::vector<std::string> want = expected;
            if (byteCodePage) {
                // The same replacement is made in the source and in want[1], the one expected line
                // with guillemets. In UTF-8 a guillemet takes two bytes, hence the length from
                // size() instead of 1. There is one pair in the text, so a single find for each is
                // enough.
                for (auto* s : {&source, &want[1]}) {
                    s->replace(s->find("«"), std::string("«").size(), "\"");
                    s->replace(s->find("»"), std::string("»").size(), "\"");
                }
            }
            const imp::ImportedBook b = importBytes(t, "b.txt", e.encode(source));
            EXPECT_EQ(utf8Lines(b), want) << e.name << ", line end "
                                          << (end[0] == '\r' && end[1] ? "CR LF"
                                              : end[0] == '\r'         ? "CR"
                                                                       : "LF");
            // All the characters of the sample exist in Windows-1251, so a nonzero count would
            // mean that some were misread on the way.
            EXPECT_EQ(b.dropped, 0u) << e.name;
        }
    }
}

TEST(ImportText, CharacterMapping) {
    struct Case {
        const char* what;
        std::string in, out;
        std::uint64_t dropped;
    } cases[] = {
        {"stress accent after a vowel", "замо\u0301к и за\u0301мок", "замо<к и за<мок", 0},
        {"an accent after a consonant is dropped", "н\u0301ет", "нет", 1},
        {"ё kept, also as е with a diaeresis", "ёж Ёлка е\u0308ж", "ёж Ёлка ёж", 0},
        {"и with a breve is й", "и\u0306од", "йод", 0},
        {"low and high quotes", "„Нет“ и “да”", "«Нет» и «да»", 0},
        {"hyphens, minus and the horizontal bar", "кто\u2011то \u2212 1 \u2015 да",
         "кто-то - 1 — да", 0},
        {"no-break and thin spaces", "а\u00A0б\u2009в\u202Fг", "а б в г", 0},
        {"soft hyphen and zero-width marks removed", "пере\u00ADнос\u200B", "перенос", 0},
        {"primes", "5\u2032 6\u2033", "5' 6\"", 0},
        {"what cp1251 has stays", "— – … № «»", "— – … № «»", 0},
        {"Latin letters lose their diacritics", "protégé Œuvre naïve", "protege OEuvre naive", 0},
        {"what cp1251 lacks is dropped and counted", "café 😀 日本", "cafe  ", 3},
    };
    // The counter starts from zero for each case. It counts characters, not bytes: in the last
    // case the emoji and the two Japanese characters give 3, though they take ten bytes in UTF-8.
    // Their two spaces stay, which shows that the mapping itself does not collapse white space,
    // and é becomes e without being counted.
    for (const auto& c : cases) {
        std::uint64_t dropped = 0;
        EXPECT_EQ(utf8(imp::mapToCp1251(c.in, false, &dropped)), c.out) << c.what;
        EXPECT_EQ(dropped, c.dropped) << c.what;
    }
}

// Each file is tried twice: through importBook, to see the exception's message, and through the
// command, to see the exit code, the same message on the error stream and that no output file
// appears.
TEST(ImportBadInput, EachIsRefusedInRussianAndNothingIsWritten) {
    TempDir t;
    // The first 200 bytes hold the header but neither the paragraph's text nor the closing tags.
    writeFile(t.file("truncated.fb2"), fb2("<body><p>Текст.</p></body>").substr(0, 200));
    writeFile(t.file("garbage.fb2"), "это вовсе не XML\n");
    // Having no body at all and, below, a body whose one paragraph is blank are different cases.
    // The second must also say that the book is empty.
    writeFile(t.file("nobody.fb2"), fb2(""));
    writeFile(t.file("empty.fb2"), fb2("<body><section><p> </p></section></body>"));
    writeFile(t.file("empty.txt"), "");
    writeFile(t.file("blank.txt"), "\r\n  \r\n");
    std::string binary;
    // 7919 is odd, so multiplying by it modulo 256 runs through all the byte values before
    // repeating. The 4096 bytes hold each value exactly 16 times, control characters and NUL
    // included, and they are the same on every run.
    for (int k = 0; k < 4096; ++k) binary += static_cast<char>((k * 7919) % 256);
    writeFile(t.file("binary.txt"), binary);
    writeZip(t.file("other.zip.fb2.zip"), {{"readme.txt", "hello"}});
    // The package is well formed and has a title, but its spine lists nothing, so there is no
    // reading order to follow.
    writeZip(t.file("nospine.epub"),
             {{"mimetype", "application/epub+zip"},
              {"META-INF/container.xml", kContainer},
              {"OEBPS/content.opf", opf("", "<spine/>", "<dc:title>x</dc:title>")}});
    // The archive has no content.opf, so the message about protection can appear only if the
    // encryption is noticed before the package is needed.
    writeZip(t.file("drm.epub"),
             {{"mimetype", "application/epub+zip"},
              {"META-INF/container.xml", kContainer},
              {"META-INF/encryption.xml",
               "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
               "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData>"
               "<enc:EncryptionMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#aes128-cbc\"/>"
               "<enc:CipherData><enc:CipherReference URI=\"OEBPS/ch1.xhtml\"/></enc:CipherData>"
               "</enc:EncryptedData></encryption>"}});
    writeFile(t.file("notzip.epub"), "plain text, not an archive");
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"truncated.fb2", "обрезан или повреждён"},
        {"garbage.fb2", "обрезан или повреждён"},
        {"nobody.fb2", "нет текста"},
        {"empty.fb2", "нет текста: она пуста"},
        {"empty.txt", "нет текста: она пуста"},
        {"blank.txt", "нет текста: она пуста"},
        {"binary.txt", "по большей части не текст"},
        {"other.zip.fb2.zip", "нет ни FB2, ни EPUB"},
        {"nospine.epub", "нет списка глав (spine)"},
        {"drm.epub", "зашифрована (защита DRM)"},
        {"notzip.epub", "не является zip-архивом"},
        {"missing.fb2", "не найдена"},
        {"/dev/null", "не обычный файл"},
    };
    for (const auto& c : cases) {
        // A name that begins with a slash is used as it stands; the others are put in the
        // temporary folder. "missing.fb2" is not created above, which is its whole point.
        const std::string path = c.file[0] == '/' ? c.file : t.file(c.file);
        // The exception is caught by hand because its message matters as well as its type.
        // Returning normally is recorded as a failure, and an exception of another type leaves the
        // block and fails the test.
        try {
            imp::importBook(path);
            ADD_FAILURE() << c.file << " was imported";
        } catch (const vocarta::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.file << ": " << e.what();
        }
        // The output name below is built from the file's name inside the temporary folder, which
        // makes no sense for an absolute path, so that case ends here.
        if (c.file[0] == '/') continue;
        // The command says so, fails, and writes nothing.
        const std::string out = t.file(std::string(c.file) + ".out.txt");
        CliRun r = runCli({"import"}, {path, "--out", out});
        EXPECT_EQ(r.code, 1) << c.file;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out)) << c.file;
    }
}

TEST(ImportBadInput, ArchiveCapStopsAZipBomb) {
    TempDir t;
    writeZip(t.file("bomb.zip"),
             {{"a.fb2", std::string(100000, ' ')}, {"b.fb2", std::string(100000, ' ')}});
    // The cap of 150000 lies between one entry and both: a.fb2 alone, 100000 bytes, fits, while
    // the two together make 200000. The second read therefore fails only if the archive adds up
    // what it has unpacked so far.
    imp::ZipArchive zip(t.file("bomb.zip"), 150000);
    EXPECT_TRUE(zip.read("a.fb2"));
    try {
        zip.read("b.fb2");
        ADD_FAILURE() << "the cap was passed";
    } catch (const vocarta::Error& e) {
        EXPECT_NE(std::string(e.what()).find("распаковывается больше чем в"), std::string::npos)
            << e.what();
    }

    // A real one: 201 MB of zeros (a sparse file) packed into a few hundred kilobytes.
    const std::string zeros = t.file("zeros");
    { std::ofstream(zeros, std::ios::binary); }
    // resize_file needs an existing file, which is why an empty one is created first. The added
    // part reads as zeros. The size is derived from the limit, one megabyte above it, so it
    // follows if the constant changes.
    fs::resize_file(zeros, imp::kMaxUnpackedBytes + 1024 * 1024);
    int error = 0;
    zip_t* z = zip_open(t.file("bomb.fb2.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    ASSERT_GE(zip_file_add(z, "book.fb2", zip_source_file(z, zeros.c_str(), 0, 0), 0), 0);
    // The zeros are read from the file while the archive is being closed, so the file can be
    // removed only after this.
    ASSERT_EQ(zip_close(z), 0);
    fs::remove(zeros);
    // Makes sure that the archive itself is small. The refusal below can then come from the
    // unpacked size and not from the size of the file.
    ASSERT_LT(fs::file_size(t.file("bomb.fb2.zip")), 2u * 1024 * 1024);
    CliRun r = runCli({"import"}, {t.file("bomb.fb2.zip"), "--out", t.file("bomb.txt")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("распаковывается больше чем в 200 МБ"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(t.file("bomb.txt")));
}

// Walks through the command's choice of output: the default name beside the book, a repeated
// import, a foreign text in the way, --force, --notes and a book that is itself a .txt file.
TEST(ImportCommand, WritesBesideTheBookAndRefusesToOverwriteAnotherText) {
    TempDir t;
    writeFile(t.file("kniga.fb2"), fb2("<body><p>Текст.</p></body>", "<book-title>К</book-title>"));
    CliRun r = runCli({"import"}, {t.file("kniga.fb2")});
    ASSERT_EQ(r.code, 0) << r.err;
    // The text is written in Windows-1251 with CR LF line ends, the last line included.
    EXPECT_EQ(readFile(t.file("kniga.txt")), cp("Текст.\r\n"));
    EXPECT_TRUE(fs::exists(t.file("kniga.meta.json")));
    EXPECT_NE(r.out.find("Строк текста: 1\n"), std::string::npos) << r.out;
    // The same text again is fine; another text is kept unless --force.
    EXPECT_EQ(runCli({"import"}, {t.file("kniga.fb2")}).code, 0);
    // These bytes differ from what the import would write, so they count as someone else's text.
    // The check after the refusal compares the whole file, to show that it was not touched.
    writeFile(t.file("kniga.txt"), "другое");
    r = runCli({"import"}, {t.file("kniga.fb2")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(t.file("kniga.txt")), "другое");
    EXPECT_EQ(runCli({"import"}, {t.file("kniga.fb2"), "--force"}).code, 0);
    EXPECT_EQ(readFile(t.file("kniga.txt")), cp("Текст.\r\n"));
    writeFile(t.file("n.fb2"),
              fb2("<body><p>Текст.</p></body><body name=\"notes\"><p>Сноска.</p></body>"));
    ASSERT_EQ(runCli({"import"}, {t.file("n.fb2"), "--notes"}).code, 0);
    // This notes body has no title of its own, so the heading is supplied by the import, with a
    // blank line before and after it.
    EXPECT_EQ(readFile(t.file("n.txt")), cp("Текст.\r\n\r\nПримечания\r\n\r\nСноска.\r\n"));
    // A text book goes to NAME.cp1251.txt, never over itself.
    writeFile(t.file("u.txt"), "Привет.\n");
    EXPECT_EQ(runCli({"import"}, {t.file("u.txt")}).code, 0);
    EXPECT_EQ(readFile(t.file("u.cp1251.txt")), cp("Привет.\r\n"));
    // An output path equal to the source would destroy the book while converting it. It must be
    // refused, and the source must still hold its UTF-8 text afterwards.
    r = runCli({"import"}, {t.file("u.txt"), "--out", t.file("u.txt")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(readFile(t.file("u.txt")), "Привет.\n");
}

// Builds one story twice, as FB2 and as the plain lines the import should make of it, and prepares
// both. Equal chunk files show that the format of the source leaves no trace in the result.
TEST(ImportConversion, Fb2AndTheSamePlainTextGiveTheSameChunks) {
    TempDir t;
    std::string body = "<body><title><p>Повесть</p></title>";
    std::vector<std::string> plain = {"Повесть", ""};
    for (int chapter = 1; chapter <= 3; ++chapter) {
        body += "<section><title><p>Глава " + std::to_string(chapter) + "</p></title>";
        // Keeps a single blank line before a heading. For chapter 1 the list already ends with the
        // blank line after the book's title, so nothing is added. Chapters 2 and 3 follow a
        // paragraph and get one.
        if (!plain.back().empty()) plain.push_back("");
        plain.push_back("Глава " + std::to_string(chapter));
        plain.push_back("");
        // Forty paragraphs a chapter, 120 in all, are enough text to be cut into several chunks of
        // one minute.
        for (int k = 0; k < 40; ++k) {
            const std::string p =
                "Он сказал: — Пойдём домой, уже поздно, абзац " + std::to_string(k) + ".";
            body += "<p>" + p + "</p>";
            plain.push_back(p);
        }
        body += "</section>";
    }
    fs::create_directories(t.file("a"));
    fs::create_directories(t.file("b"));
    writeFile(t.file("a/kniga.fb2"), fb2(body + "</body>"));
    writeCp1251Lines(t.file("b/kniga.txt"), plain);
    for (const char* dir : {"a", "b"}) {
        // The books have the same base name, so each is prepared from its own directory, where its
        // folder "kniga" is made. The object lives for one round of the loop.
        ScopedCwd cwd(t.file(dir));
        const std::string book = std::string("kniga.") + (dir[0] == 'a' ? "fb2" : "txt");
        CliRun r = runCli({"prepare"}, {book, "--minutes", "1"});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    int chunks = 0;
    // Goes through the chunk files from 0001.txt until one does not exist. The padding gives four
    // digits for numbers up to 99: 7 becomes 0007 and 12 becomes 0012.
    for (int k = 1; fs::exists(
             t.file("b/kniga/" + std::string(k < 10 ? "000" : "00") + std::to_string(k) + ".txt"));
         ++k) {
        const std::string name = std::string(k < 10 ? "000" : "00") + std::to_string(k) + ".txt";
        EXPECT_EQ(readFile(t.file("a/kniga/" + name)), readFile(t.file("b/kniga/" + name))) << name;
        chunks = k;
    }
    // Proves that the text was really split, and also that the loop above ran: with no files found
    // it would have compared nothing.
    EXPECT_GT(chunks, 1);
    // The imported text stays in the book folder.
    EXPECT_EQ(readFile(t.file("a/kniga/kniga.txt")), readFile(t.file("b/kniga.txt")));
}

// The real books of the corpus, checked against what the files hold.
TEST(ImportCorpus, DostoevskyBesy) {
    VOCARTA_REQUIRE_CORPUS("ebooks/dostoevsky_besy.fb2");
    const imp::ImportedBook b = imp::importBook(corpusFile("ebooks/dostoevsky_besy.fb2"));
    const std::vector<std::string> lines = utf8Lines(b);
    // Counts lines equal to the whole string, so a phrase inside a longer paragraph does not
    // count.
    auto count = [&](const std::string& line) {
        return std::count(lines.begin(), lines.end(), line);
    };
    // Body title, 3 parts, 23 chapters, 105 sub-section titles and 24 subtitles.
    EXPECT_EQ(b.headings, 1u + 3 + 23 + 105 + 24);
    EXPECT_EQ(lines.front(), "БЕСЫ");
    EXPECT_EQ(count("Часть первая"), 1);
    EXPECT_EQ(count("Часть третья"), 1);
    // The chapters are numbered afresh in each of the three parts, so the heading occurs three
    // times.
    EXPECT_EQ(count("Глава первая"), 3);
    // 5,098 <p> (132 of them in titles), 101 verse lines and 6 text authors.
    EXPECT_EQ(b.textLines - b.headings, 5098u - 132 + 101 + 6);
    EXPECT_EQ(count("Хоть убей, следа не видно, Сбились мы, что делать нам?"), 1);
    EXPECT_EQ(count("Александр Пушкин"), 1);
    // Notes and their references are out: the translations are not spoken, no «*» is left.
    const std::string all = utf8(imp::importedText(b));
    EXPECT_EQ(all.find("дорогой друг (франц.)"), std::string::npos);
    EXPECT_EQ(all.find('*'), std::string::npos);  // 303 links show only «*»
    EXPECT_NE(all.find("своего бывшего protege «Лембку»"), std::string::npos);
    EXPECT_EQ(all.find("\xC2\xA0"), std::string::npos);  // no-break spaces became spaces
    EXPECT_EQ(b.metadata.title, "Бесы");
    EXPECT_EQ(b.metadata.authors, (std::vector<std::string>{"Федор Михайлович Достоевский"}));
    EXPECT_EQ(b.metadata.year, 1871);
    EXPECT_EQ(b.metadata.language, "ru");
    EXPECT_EQ(b.metadata.annotation.rfind("«Бесы»", 0), 0u) << b.metadata.annotation;
    EXPECT_EQ(b.coverExtension, "jpg");
    // The exact size shows that the embedded picture was decoded to its end; the next check looks
    // at the first two bytes, with which a JPEG begins.
    EXPECT_EQ(b.cover.size(), 37844u);
    EXPECT_EQ(b.cover.substr(0, 2), "\xFF\xD8");

    const imp::ImportedBook n = imp::importBook(corpusFile("ebooks/dostoevsky_besy.fb2"), {true});
    const std::string withNotes = utf8(imp::importedText(n));
    // The CR LF on both sides makes sure that the heading is a line of its own and not a word
    // within a paragraph.
    EXPECT_NE(withNotes.find("\r\nПримечания\r\n"), std::string::npos);
    EXPECT_NE(withNotes.find("\r\nПеревод иноязычных выражений\r\n"), std::string::npos);
    EXPECT_NE(withNotes.find("дорогой друг (франц.)"), std::string::npos);

    // The zipped copy is the same book.
    VOCARTA_REQUIRE_CORPUS("ebooks/dostoevsky_besy.fb2.zip");
    const imp::ImportedBook z = imp::importBook(corpusFile("ebooks/dostoevsky_besy.fb2.zip"));
    // The format is the one thing expected to differ from the unzipped book; the lines and the
    // cover below must be identical.
    EXPECT_EQ(z.format, imp::BookFormat::Fb2Zip);
    EXPECT_EQ(z.lines, b.lines);
    EXPECT_EQ(z.cover, b.cover);
}

TEST(ImportCorpus, ChekhovAnnaNaSheeInWindows1251) {
    VOCARTA_REQUIRE_CORPUS("ebooks/chekhov_anna_na_shee.fb2");
    const imp::ImportedBook b = imp::importBook(corpusFile("ebooks/chekhov_anna_na_shee.fb2"));
    const std::vector<std::string> lines = utf8Lines(b);
    // The body's title has two paragraphs, the author and the name of the story. They stay
    // together as two lines, and one blank line parts them from the first chapter.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
              (std::vector<std::string>{"Антон Павлович Чехов", "Анна на шее", "", "I"}));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "II"), 1);
    EXPECT_EQ(b.headings, 4u);
    const std::string all = utf8(imp::importedText(b));
    EXPECT_EQ(all.find("Royallib"), std::string::npos);  // the site's banners are not FB2
    std::size_t yo = 0;
    // Both forms of the letter take two bytes in UTF-8, so stepping by 2 moves just past the
    // match. The sum of small and capital letters shows that ё survives the import and is not
    // turned into е.
    for (std::size_t k = 0; (k = all.find("ё", k)) != std::string::npos; k += 2) ++yo;
    for (std::size_t k = 0; (k = all.find("Ё", k)) != std::string::npos; k += 2) ++yo;
    EXPECT_EQ(yo, 10u);
    // The word occurs in a translation note. It must be absent here and present in the import with
    // notes at the end of the test.
    EXPECT_EQ(all.find("драгоценности"), std::string::npos);
    EXPECT_EQ(b.metadata.title, "Анна на шее");
    EXPECT_EQ(b.metadata.series, "Рассказы");
    // The book names a series but has no usable number in it, which is reported as 0.
    EXPECT_EQ(b.metadata.seriesNumber, 0);
    EXPECT_EQ(b.metadata.year, 1895);
    EXPECT_TRUE(b.cover.empty());
    const std::string notes = utf8(
        imp::importedText(imp::importBook(corpusFile("ebooks/chekhov_anna_na_shee.fb2"), {true})));
    EXPECT_NE(notes.find("драгоценности (франц.)"), std::string::npos);
}

TEST(ImportCorpus, ChekhovPalataNo6Epub) {
    VOCARTA_REQUIRE_CORPUS("ebooks/chekhov_palata_no_6.epub");
    const imp::ImportedBook b = imp::importBook(corpusFile("ebooks/chekhov_palata_no_6.epub"));
    const std::vector<std::string> lines = utf8Lines(b);
    // The chapters I to XIX in spine order (chapter 10 is a Cyrillic «Х»).
    std::vector<std::string> chapters;
    // A blank line has to be ruled out first, as find_first_not_of returns npos for it too. The
    // search works on bytes, and the two bytes of the Cyrillic «Х» are in the set, so that chapter
    // passes along with the Latin numerals.
    for (const auto& l : lines)
        if (!l.empty() && l.find_first_not_of("IVXХ") == std::string::npos) chapters.push_back(l);
    // The whole sequence is compared, so a chapter that is lost, repeated or out of order fails
    // the test. The tenth entry is written with the Cyrillic letter, as in the book.
    const std::vector<std::string> roman = {"I",    "II",  "III",  "IV",    "V",   "VI",   "VII",
                                            "VIII", "IX",  "Х",    "XI",    "XII", "XIII", "XIV",
                                            "XV",   "XVI", "XVII", "XVIII", "XIX"};
    EXPECT_EQ(chapters, roman);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Палата № 6"), 1);
    const std::string all = utf8(imp::importedText(b));
    EXPECT_EQ(all.find("[16]"), std::string::npos);
    EXPECT_EQ(all.find("В будущем (лат.)"), std::string::npos);
    // The site's three banners and the publisher's blurb under «Annotation» are left out.
    EXPECT_EQ(all.find("Knigochei.net"), std::string::npos);
    EXPECT_EQ(all.find("Annotation"), std::string::npos);
    // The 377 paragraphs of the text files less the banners and the blurb, their 22 headings
    // less «Annotation», and the closing date «1892»; the notes begin at the «notes» marker at
    // the end of the last chapter's file.
    EXPECT_EQ(b.textLines, 377u - 3 - 1 + 22 - 1 + 1);
    // The 22 headings of the text files less the one that is left out.
    EXPECT_EQ(b.headings, 21u);
    EXPECT_EQ(lines.back(), "1892");
    EXPECT_EQ(b.metadata.title, "Палата № 6");
    EXPECT_EQ(b.metadata.authors, (std::vector<std::string>{"Антон Павлович Чехов"}));
    EXPECT_EQ(b.metadata.language, "ru");
    // The year comes from the book's metadata, although the text itself closes with «1892».
    EXPECT_EQ(b.metadata.year, 2006);
    EXPECT_EQ(b.metadata.series, "Русская классика");
    EXPECT_EQ(b.coverExtension, "jpg");
    EXPECT_EQ(b.cover.size(), 17948u);
    const std::string notes = utf8(
        imp::importedText(imp::importBook(corpusFile("ebooks/chekhov_palata_no_6.epub"), {true})));
    EXPECT_NE(notes.find("\r\nПримечания\r\n"), std::string::npos);
    EXPECT_NE(notes.find("В будущем (лат.)"), std::string::npos);
    // The 28 notes, each under its number, after «Примечания».
    const imp::ImportedBook n =
        imp::importBook(corpusFile("ebooks/chekhov_palata_no_6.epub"), {true});
    // Each of the 28 notes adds two lines, its number and its text, and the heading «Примечания»
    // adds one more: 57 lines on top of the 395 without notes.
    EXPECT_EQ(n.textLines, b.textLines + 28 + 28 + 1);
}

TEST(ImportCommands, InfoAndPrepareReadEbooksAndUtf16Text) {
    TempDir t;
    // The commands below are given bare file names, and prepare makes its folders beside them, so
    // the test works inside the temporary folder.
    ScopedCwd cwd(t.path());
    writeFile(t.file("kniga.fb2"),
              fb2("<body><section><title><p>Глава</p></title><p>Жили-были дед и баба.</p>"
                  "</section></body>"));
    CliRun r = runCli({"info"}, {"kniga.fb2"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Формат: FB2"), std::string::npos) << r.out;
    // The size is that of the file the user named, not of the text it is imported into.
    const auto bytes = std::filesystem::file_size(t.file("kniga.fb2"));
    // The check below expects the size in bytes, so the sample has to stay under a kilobyte for
    // that wording to hold.
    ASSERT_LT(bytes, 1024u);
    EXPECT_NE(r.out.find("Размер: " + std::to_string(bytes) + " байт"), std::string::npos) << r.out;
    // The blank line after the heading is one of the three lines counted.
    EXPECT_NE(r.out.find("Первые строки (3):\nГлава\n\nЖили-были дед и баба.\n"), std::string::npos)
        << r.out;

    // UTF-16 text: info says the program reads it itself; prepare imports it into the book
    // folder.
    writeFile(t.file("u16.txt"),
              "\xFF\xFE" + iconvConvert("Глава\r\nЖили-были дед и баба.\r\n", "UTF-8", "UTF-16LE"));
    r = runCli({"info"}, {"u16.txt"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("программа прочтёт его сама"), std::string::npos) << r.out;
    // Since the program reads such a text itself, info must not tell the user to run the import
    // command first.
    EXPECT_EQ(r.out.find("vocarta-cli import"), std::string::npos) << r.out;
    r = runCli({"prepare"}, {"u16.txt", "--no-dict"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The notice about the import goes to the error stream although the command succeeds.
    EXPECT_NE(r.err.find("Книга импортирована"), std::string::npos) << r.err;
    // The copy in the book folder is Windows-1251 without the byte order mark; the chunk files are
    // made from this text, as the next check shows.
    EXPECT_EQ(readFile(t.file("u16/u16.txt")), cp("Глава\r\nЖили-были дед и баба.\r\n"));
    EXPECT_NE(readFile(t.file("u16/0001.txt")).find(cp("Жили-были дед и баба")), std::string::npos);

    // A file that is mostly not text is refused; recode sends UTF-16 to import.
    std::string binary;
    // Gives 4096 bytes in which all 256 values are equally frequent. The file is named .txt below,
    // so the refusal has to come from its content.
    for (int k = 0; k < 4096; ++k) binary += static_cast<char>((k * 7919) % 256);
    writeFile(t.file("pic.txt"), binary);
    r = runCli({"prepare"}, {"pic.txt"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("по большей части не текст"), std::string::npos) << r.err;
    // recode changes one byte code page into another, so even with automatic detection it turns
    // the UTF-16 file down and names the command that can read it.
    r = runCli({"recode"}, {"u16.txt", "--from", "auto"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("её перекодирует команда import"), std::string::npos) << r.err;

    // A broken e-book is refused before anything is prepared.
    writeFile(t.file("bad.fb2"), "<FictionBook><body><p>обрыв");
    r = runCli({"prepare"}, {"bad.fb2"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("обрезан или повреждён"), std::string::npos) << r.err;
    // The refusal must come before the book folder is created, so that a failed run leaves nothing
    // behind.
    EXPECT_FALSE(fs::exists(t.file("bad")));
}
