// A code page button pressed for the book shown is how the start reads it, as --code-page
// is for the command line: a book whose code page the guess is unsure of is voiced after
// a press of its button, without writing a recoded copy first. The press is that book's
// alone: another book chosen later is guessed again.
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

class PressedCodePageTest : public ::testing::Test {
  protected:
    PressedCodePageTest() : cwd(dir.path()) {
        qtApp();
        questions().reset();
        engine.pollsPerText = 0;
        // Too short for the guess to be sure it is KOI8-R.
        const std::string koi =
            iconvConvert(cp("Жил-был кот. Он любил молоко.\r\n"), "CP1251", "KOI8-R");
        writeFile(lib.file("koi.txt"), koi);
        writeFile(lib.file("koi2.txt"), koi);
        w = showWindow({&engine, nullptr, &shutdown});
        w->libraryPicker()->setFolder(QString::fromStdString(lib.str()));
        w->workPicker()->setFolder(QString::fromStdString(work.str()));
        child<QCheckBox>(*w, "singleFileCheck")->setChecked(true);  // the text alone
    }
    void choose(const QString& name) {
        ASSERT_TRUE(clickItem(child<QListWidget>(*w, "bookFileList"), name));
    }
    void start() { QTest::mouseClick(child<QPushButton>(*w, "startButton"), Qt::LeftButton); }

    TempDir dir, lib, work;
    ScopedCwd cwd;
    FakeSpeechEngine engine;
    FakeShutdown shutdown;
    std::unique_ptr<MainWindow> w;
};

TEST_F(PressedCodePageTest, TheBookIsReadInTheCodePagePressedForIt) {
    choose(QStringLiteral("koi.txt"));
    QTest::mouseClick(child<QPushButton>(*w, "koiButton"), Qt::LeftButton);  // «KOI»
    start();
    ASSERT_TRUE(fs::exists(work.path() / "koi/0001.txt")) << statusText(*w).toStdString();
    EXPECT_NE(readFile(work.file("koi/0001.txt")).find(cp("Жил-был кот")), std::string::npos);
}

TEST_F(PressedCodePageTest, APressForAnotherBookDoesNotCount) {
    choose(QStringLiteral("koi.txt"));
    QTest::mouseClick(child<QPushButton>(*w, "koiButton"), Qt::LeftButton);
    choose(QStringLiteral("koi2.txt"));
    start();
    EXPECT_FALSE(fs::exists(work.path() / "koi2"));
    EXPECT_TRUE(statusText(*w).contains(QStringLiteral("нажмите кнопку её кодировки")))
        << statusText(*w).toStdString();
}

}  // namespace
}  // namespace vocarta::testing
