// The import's limits on hostile or odd books: markup nested thousands of elements deep is
// read whole (and what the parser still cannot read is refused, not cut short), entities that
// expand into gigabytes are refused, metadata fields are kept to a sane length, and covers
// that are too large or not the picture they claim to be are left out with a warning.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>

#include "import/book_import.h"
#include "import/book_metadata.h"
#include "support/cli_run.h"
#include "support/test_support.h"
#include "text/error.h"

using namespace vocarta::testing;
namespace imp = vocarta::import;
namespace fs = std::filesystem;

// A namespace of its own: the area's test files are compiled as one.
namespace import_limits {
namespace {

void writeZip(const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, bytes] : entries) {
        zip_source_t* s = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        ASSERT_GE(zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

std::string fb2(const std::string& bodies, const std::string& description = "",
                const std::string& doctype = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype +
           "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
           "xmlns:l=\"http://www.w3.org/1999/xlink\"><description><title-info>" +
           description + "</title-info></description>" + bodies + "</FictionBook>\n";
}

const std::string kContainer =
    "<?xml version=\"1.0\"?><container version=\"1.0\" "
    "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
    "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
    "</rootfiles></container>";

// An EPUB of one chapter; `meta` goes into the OPF's metadata, `doctype` before its root.
void writeEpub(const std::string& path, const std::string& chapter, const std::string& meta = "",
               const std::string& doctype = "",
               std::vector<std::pair<std::string, std::string>> more = {},
               const std::string& manifest = "") {
    const std::string opf = "<?xml version=\"1.0\"?>" + doctype +
                            "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
                            "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" +
                            meta +
                            "</metadata><manifest><item id=\"c1\" href=\"ch1.xhtml\" "
                            "media-type=\"application/xhtml+xml\"/>" +
                            manifest +
                            "</manifest><spine><itemref idref=\"c1\"/></spine></package>";
    std::vector<std::pair<std::string, std::string>> entries = {
        {"mimetype", "application/epub+zip"},
        {"META-INF/container.xml", kContainer},
        {"OEBPS/content.opf", opf},
        {"OEBPS/ch1.xhtml", chapter}};
    for (auto& e : more) entries.push_back(std::move(e));
    writeZip(path, entries);
}

std::vector<std::string> utf8Lines(const imp::ImportedBook& b) {
    std::vector<std::string> v;
    for (const auto& l : b.lines) v.push_back(utf8(l));
    return v;
}

std::vector<std::string> numberedParagraphs(int n) {
    std::vector<std::string> v;
    for (int k = 1; k <= n; ++k) v.push_back("Абзац " + std::to_string(k) + ".");
    return v;
}

// A DTD whose entity `lol9` stands for 10^9 copies of "ha" (the "billion laughs").
std::string laughsDoctype(const std::string& root) {
    std::string s = "<!DOCTYPE " + root + " [<!ENTITY lol0 \"ha\">";
    for (int level = 1; level <= 9; ++level) {
        s += "<!ENTITY lol" + std::to_string(level) + " \"";
        for (int k = 0; k < 10; ++k) s += "&lol" + std::to_string(level - 1) + ";";
        s += "\">";
    }
    return s + "]>\n";
}

std::size_t codePoints(const std::string& utf8Text) {
    std::size_t n = 0;
    for (char c : utf8Text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

}  // namespace

// Old HTML that never closes its <font> or <div>, a not well-formed EPUB chapter and an FB2
// whose sections nest a thousand deep: every paragraph is read, with no warning.
TEST(ImportDeepMarkup, EveryParagraphOfADeepTreeIsRead) {
    TempDir t;
    constexpr int kParagraphs = 1000;
    std::string unclosedFont = "<html><body>", unclosedDiv = "<html><body>",
                brokenXhtml =
                    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>",
                sections = "<body>", closing;
    for (int k = 1; k <= kParagraphs; ++k) {
        const std::string p = "Абзац " + std::to_string(k) + ".";
        unclosedFont += "<p><font face=\"Arial\">" + p + "\n";
        unclosedDiv += "<div>" + p + "\n";
        brokenXhtml += "<div><p>" + p + "</p>\n";
        sections += "<section><p>" + p + "</p>";
        closing += "</section>";
    }
    sections += closing + "</body>";
    writeFile(t.file("font.html"), unclosedFont);
    writeFile(t.file("div.htm"), unclosedDiv);
    writeEpub(t.file("broken.epub"), brokenXhtml + "</body></html>");
    writeFile(t.file("deep.fb2"), fb2(sections));
    for (const char* name : {"font.html", "div.htm", "broken.epub", "deep.fb2"}) {
        SCOPED_TRACE(name);
        const imp::ImportedBook b = imp::importBook(t.file(name));
        EXPECT_EQ(utf8Lines(b), numberedParagraphs(kParagraphs));
        EXPECT_TRUE(b.warnings.empty()) << b.warnings.front();
    }
    // The command says nothing and writes the whole book.
    CliRun r = runCli({"import"}, {t.file("font.html"), "--out", t.file("font.txt")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(readFile(t.file("font.txt")).find(cp("Абзац 1000.")), std::string::npos);
}

// Hundreds of thousands of nested elements: the walk over the tree keeps its own stack, so
// neither the HTML nor the FB2 reader runs out of the program's.
TEST(ImportDeepMarkup, ATreeDeeperThanTheStackAllowsIsReadWhole) {
    TempDir t;
    constexpr int kDepth = 300000;
    std::string html = "<html><body><p>Начало.</p>";
    std::string fb2Body = "<body><p>Начало.</p>", closing;
    for (int k = 0; k < kDepth; ++k) {
        html += "<span>";
        fb2Body += "<section>";
        closing += "</section>";
    }
    html += "Дно.";
    fb2Body += "<p>Дно <emphasis><strong>внутри</strong></emphasis>.</p>" + closing +
               "<p>Конец.</p></body>";
    writeFile(t.file("deep.html"), html);
    // Without a namespace: libxml2 looks a namespace up through every ancestor.
    writeFile(t.file("deep.fb2"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FictionBook>" +
                                      fb2Body + "</FictionBook>\n");
    EXPECT_EQ(utf8Lines(imp::importBook(t.file("deep.html"))),
              (std::vector<std::string>{"Начало.", "Дно."}));
    EXPECT_EQ(utf8Lines(imp::importBook(t.file("deep.fb2"))),
              (std::vector<std::string>{"Начало.", "Дно внутри.", "Конец."}));
}

// Entities: a billion laughs in the text, in an attribute or in an EPUB's title, and one
// large entity quoted thousands of times, are each refused with the reason, quickly and
// without writing anything; the entities real books use are read as before.
TEST(ImportEntities, ExpansionBeyondTheLimitIsRefused) {
    TempDir t;
    const std::string laughs = laughsDoctype("FictionBook");
    std::string quoted =
        "<!DOCTYPE FictionBook [<!ENTITY big \"" + std::string(20000, 'a') + "\">]>\n";
    std::string quotes = "<body><p>";
    for (int k = 0; k < 2000; ++k) quotes += "&big;";
    quotes += "</p></body>";
    writeFile(t.file("text.fb2"), fb2("<body><p>&lol9;</p></body>", "", laughs));
    writeFile(t.file("attribute.fb2"),
              fb2("<body><p>Текст.</p></body>",
                  "<book-title>Книга</book-title><sequence name=\"&lol9;\"/>", laughs));
    writeFile(t.file("quoted.fb2"), fb2(quotes, "", quoted));
    writeEpub(t.file("title.epub"), "<html><body><p>Текст.</p></body></html>",
              "<dc:title>&lol9;</dc:title>", laughsDoctype("package"));
    ASSERT_LT(fs::file_size(t.file("title.epub")), 2000u);
    for (const char* name : {"text.fb2", "attribute.fb2", "quoted.fb2", "title.epub"}) {
        SCOPED_TRACE(name);
        const std::string out = t.file(std::string(name) + ".txt");
        CliRun r = runCli({"import"}, {t.file(name), "--out", out});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("сущности"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("больше чем в 16 МБ"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("нет текста"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
    // A book folder is not even made.
    fs::create_directory(t.file("work"));
    CliRun r = runCli({"prepare"}, {t.file("title.epub"), "--workdir", t.file("work")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("больше чем в 16 МБ"), std::string::npos) << r.err;
    for (const auto& e : fs::recursive_directory_iterator(t.path()))
        EXPECT_NE(e.path().filename(), "title") << e.path();
}

TEST(ImportEntities, EntitiesOfRealBooksAreExpandedInFull) {
    TempDir t;
    // A hundred thousand &nbsp; (each shorter than its reference) and an entity that names
    // others: a book's own abbreviations.
    std::string spaces = "<body><p>Начало";
    for (int k = 0; k < 100000; ++k) spaces += "&nbsp;";
    spaces += "конец.</p><p>&who; и &who;.</p></body>";
    const std::string doctype =
        "<!DOCTYPE FictionBook [<!ENTITY name \"Фёдор\"><!ENTITY who \"&name; Достоевский\">]>\n";
    writeFile(t.file("b.fb2"), fb2(spaces, "<book-title>&who;</book-title>", doctype));
    const imp::ImportedBook b = imp::importBook(t.file("b.fb2"));
    EXPECT_EQ(utf8Lines(b), (std::vector<std::string>{"Начало конец.",
                                                      "Фёдор Достоевский и Фёдор Достоевский."}));
    EXPECT_EQ(b.metadata.title, "Фёдор Достоевский");
    EXPECT_TRUE(b.warnings.empty());
}

// What the parser stops at is not quietly read as the whole book.
TEST(ImportDeepMarkup, AStoppedParseRefusesTheBook) {
    TempDir t;
    // An entity that names itself stops libxml2 where it is used; half the book would go.
    writeFile(t.file("loop.fb2"), fb2("<body><p>Начало.</p><p>&a;</p><p>Конец.</p></body>", "",
                                      "<!DOCTYPE FictionBook [<!ENTITY a \"x&a;\">]>\n"));
    CliRun r = runCli({"import"}, {t.file("loop.fb2"), "--out", t.file("loop.txt")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("сущности"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(t.file("loop.txt")));

    // A stray "</>" or a NUL byte ends libxml2's document there, though the file goes on.
    for (const std::string& breaker : {std::string("</>"), std::string(1, '\0')}) {
        SCOPED_TRACE(breaker.size());
        std::string book = fb2("<body><p>Начало.</p>\n<p>Вторая " + breaker +
                               " строка.</p>\n<p>Конец.</p></body>");
        writeFile(t.file("early.fb2"), book);
        r = runCli({"import"}, {t.file("early.fb2"), "--out", t.file("early.txt")});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("не удалось прочитать целиком"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("в строке 3"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(t.file("early.txt")));
    }
}

// A title or author of thousands of characters (a broken or hostile book) is cut at the import,
// so the tags, the playlist and the metadata file stay small.
TEST(ImportMetadata, LongFieldsAreCutToASaneLength) {
    TempDir t;
    std::string longName;
    for (int k = 0; k < 2000; ++k) longName += "Длинное ";
    std::string authors;
    for (int k = 0; k < 50; ++k)
        authors += "<author><first-name>" + longName + "</first-name></author>";
    writeFile(t.file("b.fb2"), fb2("<body><p>Текст.</p></body>",
                                   "<book-title>" + longName + "</book-title>" + authors +
                                       "<sequence name=\"" + longName + "\"/>"));
    writeEpub(t.file("b.epub"), "<html><body><p>Текст.</p></body></html>",
              "<dc:title>" + longName + "</dc:title><dc:creator>" + longName + "</dc:creator>");
    writeFile(t.file("b.html"), "<html><head><title>" + longName +
                                    "</title></head><body><p>Текст.</p></body></html>");
    for (const char* name : {"b.fb2", "b.epub", "b.html"}) {
        SCOPED_TRACE(name);
        const imp::ImportedBook b = imp::importBook(t.file(name));
        EXPECT_LE(codePoints(b.metadata.title), imp::kMaxMetadataChars);
        EXPECT_GE(codePoints(b.metadata.title), imp::kMaxMetadataChars - 10);
        EXPECT_EQ(b.metadata.title.rfind("Длинное Длинное", 0), 0u);
        EXPECT_LE(b.metadata.authors.size(), imp::kMaxAuthors);
        for (const auto& a : b.metadata.authors) EXPECT_LE(codePoints(a), imp::kMaxMetadataChars);
        EXPECT_LE(codePoints(b.metadata.series), imp::kMaxMetadataChars);
        imp::writeImportedBook(b, t.file(std::string(name) + ".txt"), true);
        EXPECT_LT(fs::file_size(imp::metadataPathFor(t.file(std::string(name) + ".txt"))),
                  64u * 1024);
    }
}

// Covers: what the MP3 tags cannot take or what is not the picture the book says it is is
// left out, and the import says so; a good one is kept without a word.
TEST(ImportCovers, BadCoversAreLeftOutWithAWarning) {
    TempDir t;
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(100, 'j');
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(100, 'p');
    const std::string gif = "GIF89a" + std::string(100, 'g');
    const std::string webp = std::string("RIFF\x10\0\0\0WEBPVP8 ", 16) + std::string(100, 'w');
    const std::string bigJpeg = jpeg + std::string(3 * 1024 * 1024, 'j');
    struct Case {
        const char* what;
        std::string mediaType, bytes;
        bool kept;
        const char* warning;  // a part of it; "" for none
    } cases[] = {
        {"jpeg", "image/jpeg", jpeg, true, ""},
        {"png", "image/png", png, true, ""},
        {"gif", "image/gif", gif, true, ""},
        {"webp", "image/webp", webp, true, ""},
        {"png said to be jpeg", "image/jpeg", png, false, "не картинка того типа"},
        {"text said to be png", "image/png", "<html>not a picture</html>", false,
         "не картинка того типа"},
        {"empty", "image/jpeg", "", false, "не картинка того типа"},
        {"riff header alone", "image/webp", "RIFF", false, "не картинка того типа"},
        {"over 2 MB", "image/jpeg", bigJpeg, false, "больше 2 МБ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string ext = c.mediaType.substr(6) == "jpeg" ? "jpg" : c.mediaType.substr(6);
        writeEpub(
            t.file("b.epub"), "<html><body><p>Текст.</p></body></html>",
            "<meta name=\"cover\" content=\"img\"/>", "", {{"OEBPS/cover." + ext, c.bytes}},
            "<item id=\"img\" href=\"cover." + ext + "\" media-type=\"" + c.mediaType + "\"/>");
        const imp::ImportedBook b = imp::importBook(t.file("b.epub"));
        EXPECT_EQ(b.cover, c.kept ? c.bytes : "");
        EXPECT_EQ(b.coverExtension, c.kept ? ext : "");
        if (*c.warning) {
            ASSERT_EQ(b.warnings.size(), 1u);
            EXPECT_NE(b.warnings[0].find(c.warning), std::string::npos) << b.warnings[0];
            EXPECT_NE(b.warnings[0].find("обложк"), std::string::npos) << b.warnings[0];
        } else {
            EXPECT_TRUE(b.warnings.empty()) << b.warnings.front();
        }
    }
    // The same for an FB2's cover, and the command shows the warning.
    auto base64 = [](const std::string& s) {
        static const char* digits =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        for (std::size_t k = 0; k < s.size(); k += 3) {
            unsigned v = static_cast<unsigned char>(s[k]) << 16;
            if (k + 1 < s.size()) v |= static_cast<unsigned char>(s[k + 1]) << 8;
            if (k + 2 < s.size()) v |= static_cast<unsigned char>(s[k + 2]);
            out += digits[v >> 18 & 63];
            out += digits[v >> 12 & 63];
            out += k + 1 < s.size() ? digits[v >> 6 & 63] : '=';
            out += k + 2 < s.size() ? digits[v & 63] : '=';
        }
        return out;
    };
    for (const std::string& bytes : {bigJpeg, png}) {
        writeFile(t.file("b.fb2"),
                  fb2("<body><p>Текст.</p></body><binary id=\"c\" content-type=\"image/jpeg\">" +
                          base64(bytes) + "</binary>",
                      "<coverpage><image l:href=\"#c\"/></coverpage>"));
        CliRun r = runCli({"import"}, {t.file("b.fb2"), "--out", t.file("b.txt"), "--force"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.err.find("Внимание: "), std::string::npos);
        EXPECT_NE(r.err.find("обложк"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(t.file("b.cover.jpg")));
        EXPECT_FALSE(fs::exists(t.file("b.cover.png")));
    }
}

}  // namespace import_limits
