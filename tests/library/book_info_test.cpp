// Selecting a book: title, caption, preview, size and sounding-time estimate; deleting it.
#include "library/book_info.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <locale>

#include "library/preview.h"
#include "support/test_support.h"
#include "text/error.h"

namespace fs = std::filesystem;
using namespace vocarta::library;
using vocarta::testing::cp;
using vocarta::testing::TempDir;

namespace {
// The number is part of each row's text and starts at 1, so the last row of a preview shows how
// many rows were kept. Expected rows go through cp() before they are compared, because the preview
// holds Windows-1251 bytes.
std::vector<std::string> numberedLines(int n) {
    std::vector<std::string> v;
    for (int k = 1; k <= n; ++k) v.push_back("Строка номер " + std::to_string(k));
    return v;
}
}  // namespace

// The title is the file name up to its first dot, not its last: "tom.1.txt" gives "tom", and
// ".hidden.txt", which opens with a dot, gives an empty title. A name without a dot is kept whole.
// The caption is built around the title even when that is empty.
TEST(SelectBook, TitleAndCaptionComeFromTheFileName) {
    struct Case {
        const char* file;
        const char* title;
    } cases[] = {
        {"Война и мир.txt", "Война и мир"},
        {"tom.1.txt", "tom"},
        {"README", "README"},
        {".hidden.txt", ""},
        {"trailing.", "trailing"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        vocarta::testing::writeFile(dir.file(c.file), "x\r\n");
        BookInfo info = selectBook(dir.str(), c.file);
        EXPECT_EQ(info.bookName, c.title) << c.file;
        EXPECT_EQ(info.recodeCaption, std::string("Записать ") + c.title + ".WIN") << c.file;
        EXPECT_EQ(info.bookPath, dir.file(c.file));
        EXPECT_EQ(info.preparedChars, 0);
        EXPECT_TRUE(info.error.empty()) << info.error;
    }
}

TEST(SelectBook, PreviewHoldsAtMost100LinesAsTheConversionReadsThem) {
    TempDir dir;
    struct Case {
        int lines;
        std::size_t shown;
    } cases[] = {{0, 0}, {1, 1}, {30, 30}, {100, 100}, {101, 100}, {250, 100}};
    for (const auto& c : cases) {
        std::string name = "b" + std::to_string(c.lines) + ".txt";
        vocarta::testing::writeCp1251Lines(dir.file(name), numberedLines(c.lines));
        BookInfo info = selectBook(dir.str(), name);
        // This has to stop the test on a mismatch, because front() and back() below are undefined
        // on an empty preview.
        ASSERT_EQ(info.preview.size(), c.shown) << name;
        if (c.shown) {
            EXPECT_EQ(info.preview.front(), cp("Строка номер 1"));
            EXPECT_EQ(info.preview.back(), cp("Строка номер " + std::to_string(c.shown)));
        }
        EXPECT_EQ(info.size, fs::file_size(dir.file(name)));
        // The progress range is the file size in bytes. A book of no lines has size 0 but still
        // gets 1, so the range is not empty.
        EXPECT_EQ(info.bookProgressMaximum, c.lines ? static_cast<std::int64_t>(info.size) : 1);
    }
    // Line ends as the conversion takes them: CR LF, LF or a lone CR, a last line without one.
    vocarta::testing::writeFile(dir.file("mixed.txt"), "a\r\nb\nc\r\r\nlast");
    // The lone CR after "c" ends that row, and the CR LF right behind it ends a row with nothing
    // in it, hence the empty string before "last".
    EXPECT_EQ(selectBook(dir.str(), "mixed.txt").preview,
              (std::vector<std::string>{"a", "b", "c", "", "last"}));
}

TEST(SelectBook, EmptyBookShowsZeroSizeAndEstimate) {
    TempDir dir;
    vocarta::testing::writeFile(dir.file("empty.txt"), "");
    BookInfo info = selectBook(dir.str(), "empty.txt", {}, ",");
    EXPECT_TRUE(info.preview.empty());
    EXPECT_EQ(info.size, 0u);
    EXPECT_EQ(info.estimate, "0");
    EXPECT_EQ(info.bookProgressMaximum, 1);
    EXPECT_TRUE(info.error.empty());
}

TEST(SelectBook, BookThatCannotBeOpenedGivesAMessageAndZeros) {
    TempDir dir;
    // A folder is a different failure from a missing file: on Linux it can be opened for reading,
    // and only the read itself fails.
    fs::create_directory(dir.file("folder.txt"));
    for (const char* name : {"gone.txt", "folder.txt"}) {
        BookInfo info = selectBook(dir.str(), name);
        EXPECT_FALSE(info.error.empty()) << name;
        EXPECT_NE(info.error.find(name), std::string::npos) << info.error;
        EXPECT_TRUE(info.preview.empty());
        EXPECT_EQ(info.size, 0u);
        EXPECT_EQ(info.estimate, "0");
        // It is still the book that was clicked.
        EXPECT_EQ(info.bookPath, dir.file(name));
    }
}

TEST(SelectBook, TenMegabyteSingleLineKeepsOnlyTheStartOfTheRow) {
    TempDir dir;
    std::string big(10 * 1024 * 1024, '\xE0');
    vocarta::testing::writeFile(dir.file("big.txt"), big + "\r\nsecond\r\n");
    // The long row is cut at kPreviewLineBytes, but its remaining bytes must still be passed over
    // up to the line end, or "second" would not come out as row two.
    BookInfo info = selectBook(dir.str(), "big.txt");
    ASSERT_EQ(info.preview.size(), 2u);
    EXPECT_EQ(info.preview[0], std::string(kPreviewLineBytes, '\xE0'));
    EXPECT_EQ(info.preview[1], "second");
    // The ten extra bytes are two CR LF pairs and the six letters of "second"; cutting the row
    // does not change the reported size.
    EXPECT_EQ(info.size, big.size() + 10);
}

// The estimate is the size divided by 130 times the sum of the three speeds. For 136, 150 and 136
// that is 422 x 130 = 54860, and 1000000 / 54860 = 18.22821728034998..., which rounds at fifteen
// digits to 18.2282172803500 and loses its trailing zeros.
TEST(SoundingEstimate, GeneralNumberOfFifteenDigitsWithTheGivenSeparator) {
    struct Case {
        std::uint64_t size;
        Speeds speeds;
        const char* sep;
        const char* expected;
    } cases[] = {
        {1000000, {136, 150, 136}, ",", "18,22821728035"},
        {1000000, {136, 150, 136}, ".", "18.22821728035"},
        {0, {136, 150, 136}, ",", "0"},
        {54860, {136, 150, 136}, ",", "1"},                  // exactly 422 x 130
        {650892, {190, 190, 190}, ",", "8,78396761133603"},  // fastest speeds
        {650892, {135, 135, 135}, ",", "12,3626210826211"},  // slowest speeds
        {1, {190, 190, 190}, ",", "1,34952766531714E-05"},   // tiny: exponent form
        {10ull * 1024 * 1024 * 1024, {136, 150, 136}, ",", "195723,992708713"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(soundingEstimate(c.size, c.speeds, c.sep), c.expected) << c.size;
    // Speeds that add up to zero would make the divisor zero, so an error is expected instead of
    // an infinite estimate.
    EXPECT_THROW(soundingEstimate(1, {0, 0, 0}, "."), vocarta::Error);
}

TEST(SoundingEstimate, TakenOnceAtTheClickFromTheSpeedsGiven) {
    TempDir dir;
    vocarta::testing::writeFile(dir.file("m.txt"), std::string(1000000, 'a'));
    EXPECT_EQ(selectBook(dir.str(), "m.txt", {136, 150, 136}, ",").estimate, "18,22821728035");
    // Raising only the first speed from 136 to 190 makes the sum 476, and 1000000 / (476 x 130)
    // gives the shorter time.
    EXPECT_EQ(selectBook(dir.str(), "m.txt", {190, 150, 136}, ",").estimate, "16,1603102779573");
}

TEST(LocaleDecimalSeparator, FollowsTheCppGlobalLocale) {
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    EXPECT_EQ(localeDecimalSeparator(), ".");
    // The locale object owns the new facet and frees it. A locale built from a facet this way has
    // no name, so the test covers the C++ global locale, while the next one goes through
    // setlocale.
    std::locale old = std::locale::global(std::locale(std::locale::classic(), new Comma));
    std::string sep = localeDecimalSeparator();
    std::locale::global(old);
    EXPECT_EQ(sep, ",");
}

// The Russian locale set the C way (as a Qt program does). The machine may have no compiled
// Russian locale, so one is compiled into a temporary folder when the sources are there.
TEST(LocaleDecimalSeparator, RussianCLocaleGivesTheCommaEstimate) {
    TempDir dir;
    const char* have = std::setlocale(LC_ALL, "ru_RU.UTF-8");
    if (!have) {
        std::string cmd =
            "localedef -i ru_RU -f UTF-8 " + dir.file("ru_RU.UTF-8") + " >/dev/null 2>&1";
        // Skipping here leaves nothing to undo, since the failed setlocale changed nothing and
        // LOCPATH is not set yet.
        if (std::system(cmd.c_str()) != 0 || !fs::exists(dir.file("ru_RU.UTF-8")))
            GTEST_SKIP() << "no Russian locale here";
        // glibc looks for compiled locales in LOCPATH, so it must be set before setlocale is tried
        // again.
        setenv("LOCPATH", dir.str().c_str(), 1);
        have = std::setlocale(LC_ALL, "ru_RU.UTF-8");
    }
    ASSERT_NE(have, nullptr);
    TempDir books;
    vocarta::testing::writeFile(books.file("m.txt"), std::string(1000000, 'a'));
    // No separator is passed, so the comma in the estimate has to come from the locale just set.
    BookInfo info = selectBook(books.str(), "m.txt", {136, 150, 136});
    // The estimate is already a finished string, so the locale can go back to "C" before the
    // check; later tests in this process would otherwise inherit the comma.
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    EXPECT_EQ(info.estimate, "18,22821728035");
}

TEST(DeleteBook, RemovesExactlyTheCurrentBookAndNothingElse) {
    TempDir dir;
    vocarta::testing::writeCp1251Lines(dir.file("book.txt"), {"Текст"});
    vocarta::testing::writeFile(dir.file("book.win"), "copy");
    // The preview is read into memory here, before the file goes, which is why it can still be
    // compared at the end.
    BookInfo info = selectBook(dir.str(), "book.txt");
    deleteBook(info.bookPath);
    EXPECT_FALSE(fs::exists(dir.file("book.txt")));
    EXPECT_TRUE(fs::exists(dir.file("book.win")));
    EXPECT_EQ(info.preview, std::vector<std::string>{cp("Текст")}) << "the preview stays";
}

TEST(DeleteBook, NothingSelectedGoneOrAFolderGivesAMessageAndDeletesNothing) {
    TempDir dir;
    fs::create_directory(dir.file("folder"));
    vocarta::testing::writeFile(dir.file("folder/inside.txt"), "x");
    // The folder holds a file so that the check below would also catch a delete that worked
    // through its contents.
    for (std::string p : {std::string(), dir.file("gone.txt"), dir.file("folder")})
        EXPECT_THROW(deleteBook(p), vocarta::Error) << p;
    EXPECT_TRUE(fs::exists(dir.file("folder/inside.txt")));
}
