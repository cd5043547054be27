// The book folder's chapter list: which plain-text lines are chapters, the headings an
// e-book import marks (with their levels), where each chapter begins among the chunk files,
// and the real books of the corpus against their headings as printed.
#include <gtest/gtest.h>

#include <filesystem>

#include "conversion/chapter_collector.h"
#include "conversion/conversion_job.h"
#include "import/book_import.h"
#include "support/test_support.h"
#include "tagging/chapter_list.h"

using namespace vocarta::testing;
namespace conv = vocarta::conversion;
namespace imp = vocarta::import;
namespace tag = vocarta::tagging;
namespace fs = std::filesystem;

namespace {

// Prepares the cp1251 book at `bookPath` in `dir`/work and returns its chapter list.
std::vector<tag::Chapter> prepareChapters(const TempDir& dir, const std::string& bookPath,
                                          int minutes = 15) {
    // The plain-text path and the import path both end here. The job gets only a text path, so a
    // caller with an e-book must import it first and pass the resulting text.
    conv::JobParameters p;
    p.workFolder = dir.str() + "/work";
    fs::create_directories(p.workFolder);
    p.bookPath = bookPath;
    p.chunkMinutes = minutes;
    conv::ConversionJob job(p, nullptr, nullptr);
    // The resume file goes into the temporary directory too, beside "work" rather than in it, so
    // tests do not share resume state.
    job.setResumePath(dir.file("Vocarta.tmp"));
    const conv::PrepareResult r = job.prepare();
    EXPECT_TRUE(fs::exists(tag::chapterListPath(r.bookFolder)));
    // The list is read back from disk rather than taken from the result, so the callers check what
    // was written as well as what was found. The size comparison ties the two together.
    auto list = tag::readChapterList(r.bookFolder);
    EXPECT_EQ(list.size(), r.chapters.size());
    return list;
}

std::vector<std::string> titles(const std::vector<tag::Chapter>& list) {
    std::vector<std::string> t;
    for (const auto& c : list) t.push_back(c.title);
    return t;
}

}  // namespace

TEST(ChapterHeadingRule, TellsChaptersFromOtherShortLines) {
    struct Case {
        const char* line;
        bool chapter;
    };
    // The cases come in near pairs that fix the borders of the rule. Roman "XIV" counts but Arabic
    // "12" does not, and a closing full stop turns "ГЛАВА ПЕРВАЯ" into a sentence. Surrounding
    // spaces are ignored. Among lines in capitals, 37 characters in five words still pass while 45
    // characters in six words do not, so a changed length limit has to stay between those two.
    const Case cases[] = {
        {"ГЛАВА ПЕРВАЯ", true},
        {"       ГЛАВА ТРИДЦАТЬ СЕДЬМАЯ ", true},
        {"II", true},
        {"XIV", true},
        {"Часть вторая", true},
        {"Глава 3", true},
        {"Пролог", true},
        {"ЗАКЛЮЧЕНИЕ", true},
        {"ПРЕДИСЛОВИЕ АВТОРА К ТРЕТЬЕМУ ИЗДАНИЮ", true},
        {"*", false},
        {"* * *", false},
        {"***", false},
        {"12", false},                 // a page or footnote number
        {"А в ненастные дни", false},  // verse
        {"Антон Чехов", false},        // the author's name
        {"Конец", false},
        {"— Что такое, Paul? 4", false},
        {"ГЛАВА ПЕРВАЯ.", false},  // closing punctuation: a sentence
        {"(Из записок судебного следователя)", false},
        {"ОЧЕНЬ ДЛИННАЯ СТРОКА ЗАГЛАВНЫМИ БУКВАМИ ДАЛЕЕ", false},  // too long for a heading
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(conv::looksLikeChapterHeading(cp(c.line)), c.chapter) << c.line;
}

TEST(ChapterList, PlainTextChaptersPointAtTheirLinesInTheChunkFiles) {
    TempDir dir;
    // The first line is in capitals and names no chapter number, yet it is expected in the list as
    // an entry of its own.
    std::vector<std::string> lines = {"ПОВЕСТЬ О ДВУХ ГЛАВАХ", "", "Глава 1", ""};
    const std::string paragraph =
        "Долгий абзац первой главы, в котором ничего особенного не происходит, но он длинный.";
    // The paragraph has 84 characters, one byte each in cp1251, so 400 copies put at least 33,600
    // bytes between the two chapter headings. That is what pushes "Глава 2" out of the first
    // one-minute chunk.
    for (int k = 0; k < 400; ++k) lines.push_back(paragraph);
    // The asterisk and the bare number stand alone between blank lines, just as a heading would,
    // and must still add no entry.
    lines.insert(lines.end(), {"", "*", "", "Глава 2", "17", ""});
    for (int k = 0; k < 400; ++k) lines.push_back(paragraph);
    writeCp1251Lines(dir.file("Повесть.txt"), lines);
    const auto list = prepareChapters(dir, dir.file("Повесть.txt"), 1);
    ASSERT_EQ(titles(list),
              (std::vector<std::string>{"ПОВЕСТЬ О ДВУХ ГЛАВАХ", "Глава 1", "Глава 2"}));
    EXPECT_EQ(list[0].chunk, 1);
    EXPECT_GT(list[2].chunk, 1);  // a one-minute cut puts the second chapter further on
    for (const auto& c : list) {
        // Plain text carries no ranks, so even the book's title gets level 1 here, whereas the
        // title of an FB2 body gets 0.
        EXPECT_EQ(c.level, 1);
        // Preparing only cuts the text, so no chapter has a time yet.
        EXPECT_FALSE(c.seconds);
        // Chunk files are named by their number padded to four digits: chunk 1 is "0001.txt" and
        // chunk 12 is "0012.txt". The padding works for numbers up to 9999.
        const std::string chunk = readFile(dir.str() + "/work/Повесть/" +
                                           std::string(4 - std::to_string(c.chunk).size(), '0') +
                                           std::to_string(c.chunk) + ".txt");
        EXPECT_EQ(static_cast<std::int64_t>(chunk.size()), c.chunkLength);
        // This has to stop the test rather than just record a failure, because substr below throws
        // when the offset lies past the end of the chunk.
        ASSERT_LT(c.offset, c.chunkLength);
        // The line that begins there holds the heading.
        const std::string line = chunk.substr(static_cast<std::size_t>(c.offset),
                                              chunk.find("\r\n", c.offset) - c.offset);
        EXPECT_NE(utf8(line).find(c.title), std::string::npos) << utf8(line);
        // Offset 0 is tested first because there are no two bytes before it to compare. For a
        // heading at offset 4, bytes 2 and 3 must be the line break.
        EXPECT_TRUE(c.offset == 0 || chunk.compare(c.offset - 2, 2, "\r\n") == 0);
    }
}

TEST(ChapterList, AnFb2KeepsItsLevelsAndJoinsATitleOfSeveralLines) {
    TempDir dir;
    // Sections are nested two deep to give three levels: the body's title is 0, an outer section
    // 1, an inner one 2. The two paragraphs of the first chapter's title come out joined as "Глава
    // первая. Приезд". The subtitle of asterisks and the short line of verse are there to be left
    // out.
    const std::string book =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><description>"
        "<title-info><book-title>Роман</book-title></title-info></description><body>"
        "<title><p>Роман</p></title>"
        "<section><title><p>Часть первая</p></title>"
        "<section><title><p>Глава первая</p><p>Приезд</p></title>"
        "<subtitle>* * *</subtitle><p>Текст первой главы.</p>"
        "<p>А в ненастные дни</p></section>"
        "<section><title><p>Глава вторая</p></title><p>Текст второй главы.</p></section>"
        "</section><section><title><p>Часть вторая</p></title><p>Конец книги.</p></section>"
        "</body></FictionBook>\n";
    writeFile(dir.file("Роман.fb2"), book);
    // The import writes here before prepareChapters runs, so the folder cannot be left for that
    // helper to create.
    fs::create_directories(dir.str() + "/work");
    const imp::ConversionText t =
        imp::importForConversion(dir.file("Роман.fb2"), dir.str() + "/work/");
    // The levels below come from these marks. Without them the text would be judged line by line,
    // and the later failures would only obscure the cause.
    ASSERT_TRUE(fs::exists(tag::headingMarksPathFor(t.textPath)));
    const auto list = prepareChapters(dir, t.textPath);
    ASSERT_EQ(titles(list),
              (std::vector<std::string>{"Роман", "Часть первая", "Глава первая. Приезд",
                                        "Глава вторая", "Часть вторая"}));
    std::vector<int> levels;
    for (const auto& c : list) levels.push_back(c.level);
    EXPECT_EQ(levels, (std::vector<int>{0, 1, 2, 2, 1}));
    // The imported text moved into the book folder with its marks.
    EXPECT_TRUE(fs::exists(tag::headingMarksPathFor(dir.str() + "/work/Роман/Роман.txt")));
}

TEST(ChapterList, HtmlHeadingsTakeTheirLevelsFromTheirRanks) {
    TempDir dir;
    // There is no h1, so levels cannot be the bare heading numbers: h2 must become 1 and h3 must
    // become 2.
    writeFile(dir.file("Рассказ.html"),
              "<html><head><meta charset=\"utf-8\"/></head><body>"
              "<h2>Часть первая</h2><h3>Глава I</h3><p>Текст.</p><h3>Глава II</h3>"
              "<p>Текст.</p><h2>Часть вторая</h2><p>Конец.</p></body></html>");
    fs::create_directories(dir.str() + "/work");
    const imp::ConversionText t =
        imp::importForConversion(dir.file("Рассказ.html"), dir.str() + "/work/");
    const auto list = prepareChapters(dir, t.textPath);
    ASSERT_EQ(titles(list),
              (std::vector<std::string>{"Часть первая", "Глава I", "Глава II", "Часть вторая"}));
    std::vector<int> levels;
    for (const auto& c : list) levels.push_back(c.level);
    EXPECT_EQ(levels, (std::vector<int>{1, 2, 2, 1}));  // h2 is this book's top rank
}

TEST(ChapterList, MarksOfAnotherTextAreNotTaken) {
    TempDir dir;
    writeCp1251Lines(dir.file("Книга.txt"), {"ГЛАВА ПЕРВАЯ", "", "Текст."});
    // The marks lie exactly where this book's own would be, so finding the file is not enough
    // reason to use it. The list has to fall back on the heading rule for plain text.
    tag::writeHeadingMarks(dir.file("Книга.txt"), {{0, 3, "Чужая глава"}}, 12345);
    const auto list = prepareChapters(dir, dir.file("Книга.txt"));
    ASSERT_EQ(titles(list), (std::vector<std::string>{"ГЛАВА ПЕРВАЯ"}));
    EXPECT_EQ(list[0].level, 1);
}

TEST(ChapterList, TimesAreFilledInOnceForTheirChunk) {
    TempDir dir;
    // The first two chapters share chunk 1, at offsets 0 and 500 of its 1000 bytes, and the third
    // begins at 250 in chunk 2.
    std::vector<tag::Chapter> list = {
        vocarta::tagging::makeChapter("Глава 1", 1, 1, 0, 1000, std::nullopt),
        vocarta::tagging::makeChapter("Глава 2", 1, 1, 500, 1000, std::nullopt),
        vocarta::tagging::makeChapter("Глава 3", 1, 2, 250, 1000, std::nullopt)};
    tag::writeChapterList(dir.str(), list);
    EXPECT_EQ(tag::recordChapterTimes(dir.str(), 1, 600.0), "");
    // Were this second length taken, "Глава 2" would move to 150 seconds.
    EXPECT_EQ(tag::recordChapterTimes(dir.str(), 1, 300.0), "");  // kept: already recorded
    auto read = tag::readChapterList(dir.str());
    ASSERT_EQ(read.size(), 3u);
    EXPECT_DOUBLE_EQ(*read[0].seconds, 0.0);
    // A time is the chapter's share of the chunk by bytes: 500 / 1000 * 600 = 300 seconds.
    EXPECT_DOUBLE_EQ(*read[1].seconds, 300.0);
    // Only chunk 1 has been recorded, so a chapter in chunk 2 must stay without a time.
    EXPECT_FALSE(read[2].seconds);
    const auto of2 = tag::chaptersOfChunk(read, 2);
    // "Глава 3" starts 250 bytes into chunk 2, so what comes before it still belongs to "Глава 2",
    // which began in chunk 1. The check stops the test before the optional is dereferenced.
    ASSERT_TRUE(of2.continued);
    EXPECT_EQ(of2.continued->title, "Глава 2");
    EXPECT_EQ(of2.beginning.size(), 1u);
}

// The corpus books against the headings they print (looked up by hand): the count and the
// first and last three titles.
struct CorpusBook {
    const char* file;
    std::size_t count;
    // Both need exactly three titles, since the test compares them with slices of three.
    std::vector<std::string> first, last;
};

class CorpusChapters : public ::testing::TestWithParam<CorpusBook> {};

TEST_P(CorpusChapters, MatchTheBooksHeadings) {
    const CorpusBook& b = GetParam();
    VOCARTA_REQUIRE_CORPUS(b.file);
    TempDir dir;
    std::string text;
    // An e-book goes through the conversion import and can bring heading marks, while a plain text
    // is only decoded and written out again, so its chapters come from the heading rule alone.
    if (imp::isEbookName(b.file)) {
        fs::create_directories(dir.str() + "/work");
        text = imp::importForConversion(corpusFile(b.file), dir.str() + "/work/").textPath;
    } else {
        // The copies in other code pages are read in theirs, as the import does.
        text = dir.file("Книга.txt");
        writeFile(text, imp::importedText(imp::importBook(corpusFile(b.file))));
    }
    const auto t = titles(prepareChapters(dir, text));
    // Stopping here on a wrong count also protects the slices below, which need at least three
    // titles. For a book of exactly three, both slices are the whole list.
    ASSERT_EQ(t.size(), b.count);
    EXPECT_EQ(std::vector<std::string>(t.begin(), t.begin() + 3), b.first);
    EXPECT_EQ(std::vector<std::string>(t.end() - 3, t.end()), b.last);
}

// Shared by the four copies of the novel, so each code page must give the same chapters.
const std::vector<std::string> kSologubFirst = {"ПРЕДИСЛОВИЕ АВТОРА К ТРЕТЬЕМУ ИЗДАНИЮ",
                                                "ГЛАВА ПЕРВАЯ", "ГЛАВА ВТОРАЯ"};
const std::vector<std::string> kSologubLast = {"ГЛАВА ТРИДЦАТЬ ПЯТАЯ", "ГЛАВА ТРИДЦАТЬ ШЕСТАЯ",
                                               "ГЛАВА ТРИДЦАТЬ СЕДЬМАЯ"};
// Shared by the bare FB2 and the zipped one, which must not differ.
const std::vector<std::string> kBesyFirst = {"БЕСЫ", "Часть первая", "Глава первая"};
const std::vector<std::string> kBesyLast = {"III", "Глава восьмая", "I"};

INSTANTIATE_TEST_SUITE_P(
    Books, CorpusChapters,
    ::testing::Values(
        // Only the novel's own title and its first chapter heading survive in this edition.
        CorpusBook{"chekhov_drama_na_okhote.txt",
                   3,
                   {"ДРАМА НА ОХОТЕ", "ДРАМА НА ОХОТЕ", "Глава I"},
                   {"ДРАМА НА ОХОТЕ", "ДРАМА НА ОХОТЕ", "Глава I"}},
        CorpusBook{
            "pushkin_pikovaya_dama.txt", 8, {"ПИКОВАЯ ДАМА", "I", "II"}, {"V", "VI", "ЗАКЛЮЧЕНИЕ"}},
        CorpusBook{"sologub_tyazhelye_sny.txt", 38, kSologubFirst, kSologubLast},
        CorpusBook{"sologub_tyazhelye_sny_cp866.txt", 38, kSologubFirst, kSologubLast},
        CorpusBook{"sologub_tyazhelye_sny_koi8r.txt", 38, kSologubFirst, kSologubLast},
        CorpusBook{"sologub_tyazhelye_sny_iso88595.txt", 38, kSologubFirst, kSologubLast},
        CorpusBook{"ebooks/chekhov_anna_na_shee.fb2",
                   3,
                   {"Антон Павлович Чехов. Анна на шее", "I", "II"},
                   {"Антон Павлович Чехов. Анна на шее", "I", "II"}},
        CorpusBook{"ebooks/chekhov_palata_no_6.epub",
                   21,
                   {"Антон Чехов", "Палата № 6", "I"},
                   {"XVII", "XVIII", "XIX"}},
        CorpusBook{"ebooks/dostoevsky_besy.fb2", 132, kBesyFirst, kBesyLast},
        CorpusBook{"ebooks/dostoevsky_besy.fb2.zip", 132, kBesyFirst, kBesyLast}),
    [](const ::testing::TestParamInfo<CorpusBook>& info) {
        // GoogleTest wants unique test names made of letters, digits and underscores.
        // "ebooks/dostoevsky_besy.fb2.zip" becomes "dostoevsky_besy_fb2_zip". The folder is
        // dropped, so two books with the same file name in different folders would clash.
        std::string name = fs::path(info.param.file).filename().string();
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });
