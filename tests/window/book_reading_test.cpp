// The window's start reads a book as the command line does, by the same core call: a book in
// another code page that the guess is sure of is decoded (its chunk holds the Russian text
// the preview showed), an unclear one is refused before anything is written.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <filesystem>

#include "support/library_codecs.h"
#include "support/test_support.h"
#include "window/main_window.h"
#include "window/picker.h"
#include "window_test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;
using window::MainWindow;

// Runs a library book through the window into a temporary working folder, so that each test can
// compare the preview, the status text and the files written.
class WindowBookReadingTest : public ::testing::Test {
  protected:
    WindowBookReadingTest() : cwd(dir.path()) {
        qtApp();
        // questions() is reached through a function and is not a member here, so answers set by an
        // earlier test could otherwise carry over.
        questions().reset();
        engine.pollsPerText = 0;
    }
    // The book `name` of the library started as a text-only run.
    std::unique_ptr<MainWindow> startTextOnly(const QString& name) {
        // The run writes text only, so no process runner is given. The window gets pointers to the
        // fixture's engine and shutdown, so it must not outlive the fixture.
        auto w = showWindow({&engine, nullptr, &shutdown});
        w->libraryPicker()->setFolder(QString::fromStdString(lib.str()));
        w->workPicker()->setFolder(QString::fromStdString(work.str()));
        // An ASSERT would not compile here, since it returns without a value; after a failed click
        // the function therefore goes on.
        EXPECT_TRUE(clickItem(child<QListWidget>(*w, "bookFileList"), name));
        child<QCheckBox>(*w, "singleFileCheck")->setChecked(true);
        QTest::mouseClick(child<QPushButton>(*w, "startButton"), Qt::LeftButton);
        return w;
    }

    // dir must stay declared before cwd: members are built in declaration order, and cwd is
    // constructed from dir's path.
    TempDir dir, lib, work;
    ScopedCwd cwd;
    FakeSpeechEngine engine;
    FakeShutdown shutdown;
};

TEST_F(WindowBookReadingTest, AKoi8rBookIsDecodedAsThePreviewShowedIt) {
    std::string text = readFile(fixture("convert_book.txt"));
    // The dash is replaced before either file is written, so both books hold the same text and
    // their chunks can be compared byte for byte.
    for (char& c : text)
        if (c == '\x97') c = '-';  // KOI8-R has no dash
    writeFile(lib.file("cp.txt"), text);
    writeFile(lib.file("koi.txt"), iconvConvert(text, "CP1251", "KOI8-R"));
    // The returned window is dropped at the end of this statement, so the KOI8-R book below starts
    // in a fresh one.
    startTextOnly(QStringLiteral("cp.txt"));
    const std::string chunk = readFile(work.file("cp/0001.txt"));
    // Shows that the reference chunk holds real text; without this, two empty reads would pass the
    // comparison at the end.
    ASSERT_NE(chunk.find(cp("паромщик")), std::string::npos);

    auto w = startTextOnly(QStringLiteral("koi.txt"));
    EXPECT_EQ(child<QListWidget>(*w, "bookPreview")->item(2)->text().left(5),
              QStringLiteral("Утром"));
    const QString status = statusText(*w);
    EXPECT_TRUE(
        status.contains(QStringLiteral("— в кодировке KOI8-R, а не Windows-1251: она "
                                       "прочитана как KOI8-R")))
        << status.toStdString();
    // readFile returns raw bytes, so equality means that the KOI8-R book was written out in the
    // same encoding as the Windows-1251 one, with no character changed.
    EXPECT_EQ(readFile(work.file("koi/0001.txt")), chunk);
}

TEST_F(WindowBookReadingTest, AnUnclearCodePageIsRefusedBeforeAnythingIsWritten) {
    // cp() yields Windows-1251 bytes, which are then converted to KOI8-R. The text is kept to two
    // short sentences, too little for a sure guess.
    writeFile(lib.file("koi.txt"),
              iconvConvert(cp("Жил-был кот. Он любил молоко.\r\n"), "CP1251", "KOI8-R"));
    auto w = startTextOnly(QStringLiteral("koi.txt"));
    const QString status = statusText(*w);
    EXPECT_TRUE(
        status.contains(QStringLiteral("не удаётся определить уверенно: текст похож на "
                                       "KOI8-R, но может быть и в Windows-1251. Книга не "
                                       "подготовлена: если она не в Windows-1251, "
                                       "перекодируйте её")))
        << status.toStdString();
    EXPECT_FALSE(fs::exists(work.path() / "koi"));
    // A relative path, looked up in the temporary folder that cwd was built with.
    EXPECT_FALSE(fs::exists("Vocarta.tmp"));
    EXPECT_FALSE(w->runInProgress());
    EXPECT_TRUE(child<QPushButton>(*w, "startButton")->isEnabled());
}

// A picture renamed .txt and a book of blanks only: said, and nothing is written.
TEST_F(WindowBookReadingTest, APictureOrABlankBookIsRefusedBeforeAnythingIsWritten) {
    std::string picture = "\x89PNG\r\n\x1a\n";
    // 7919 is odd, so every 256 steps pass through all 256 byte values once (0, 239, 222, ...).
    // The content is noise, yet the same on each run.
    for (int k = 0; k < 6000; ++k) picture += static_cast<char>((k * 7919) % 256);
    writeFile(lib.file("picture.txt"), picture);
    writeFile(lib.file("blank.txt"), "  \r\n\r\n\t\r\n");
    const struct {
        const char* file;
        const char* folder;
        QString says;
    } cases[] = {
        {"picture.txt", "picture",
         QStringLiteral("» по большей части не текст (похоже на картинку, архив или программу): "
                        "озвучен был бы шум. Книга не подготовлена")},
        {"blank.txt", "blank",
         QStringLiteral("» нет текста: в ней одни пробелы и пустые строки. Книга не подготовлена")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto w = startTextOnly(QString::fromUtf8(c.file));
        const QString status = statusText(*w);
        // The expected text is the book's full path followed by a closing quote and the reason, so
        // the message must name the file as well.
        EXPECT_TRUE(status.contains(QString::fromStdString(lib.file(c.file)) + c.says))
            << status.toStdString();
        EXPECT_FALSE(fs::exists(work.path() / c.folder));
        EXPECT_FALSE(fs::exists("Vocarta.tmp"));
        EXPECT_TRUE(child<QPushButton>(*w, "startButton")->isEnabled());
    }
}

}  // namespace
}  // namespace vocarta::testing
