// Choosing a book on "Библиотека": what is shown belongs to that book alone (nothing left of
// the book before it or of the last run), and the recoded copy is offered only where it helps.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <filesystem>

#include "platform/process_runner_posix.h"
#include "support/test_support.h"
#include "window/main_window.h"
#include "window/picker.h"
#include "window_test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

QPushButton* button(QWidget& w, const char* name) {
    return child<QPushButton>(w, name);
}

TEST(WindowBookChoice, AnotherBookLeavesNothingOfTheRecodingOrTheLastRun) {
    qtApp();
    TempDir dir, lib, work, tools;
    ScopedCwd cwd(dir.path());
    // "Привет, мир!" in KOI8-R, and two books in Windows-1251.
    writeFile(lib.file("koi.txt"), std::string("\xf0\xd2\xc9\xd7\xc5\xd4, \xcd\xc9\xd2!\r\n"));
    std::vector<std::string> lines;
    for (int k = 0; k < 40; ++k)
        lines.push_back("Он шёл по дороге и думал о том, как хорошо было бы вернуться домой.");
    writeCp1251Lines(lib.file("kniga.txt"), lines);
    writeCp1251Lines(lib.file("plain.txt"), {"Обычный текст."});
    writeCopyEncoder(tools.str());

    FakeSpeechEngine engine;
    platform::PosixProcessRunner runner;
    FakeShutdown shutdown;
    auto shown = showWindow({&engine, &runner, &shutdown});
    window::MainWindow& w = *shown;
    w.libraryPicker()->setFolder(QString::fromStdString(lib.str()));
    w.workPicker()->setFolder(QString::fromStdString(work.str()));
    w.encoderPicker()->setFolder(QString::fromStdString(tools.str()));
    ASSERT_TRUE(
        clickItem(child<QListWidget>(w, "encoderFileList"), QStringLiteral("copy-encoder")));
    child<QSlider>(w, "chunkMinutesSlider")->setValue(1);
    QListWidget* files = child<QListWidget>(w, "bookFileList");
    QListWidget* preview = child<QListWidget>(w, "bookPreview");

    // A run of one book ends with its summary and full bars.
    ASSERT_TRUE(clickItem(files, QStringLiteral("kniga.txt")));
    EXPECT_FALSE(button(w, "recodeButton")->isEnabled());
    QTest::mouseClick(button(w, "savePresetsButton"), Qt::LeftButton);  // save the settings
    QTest::mouseClick(button(w, "startButton"), Qt::LeftButton);        // start
    ASSERT_TRUE(fs::exists(work.path() / "kniga" / "0001.mp3"));
    ASSERT_FALSE(child<QWidget>(w, "RunSummary")->isHidden());
    ASSERT_GT(child<QProgressBar>(w, "chunkProgressBar")->value(), 0);

    // A book in another code page: the guess is pressed and its copy offered.
    ASSERT_TRUE(clickItem(files, QStringLiteral("koi.txt")));
    EXPECT_TRUE(child<QWidget>(w, "RunSummary")->isHidden());
    EXPECT_TRUE(button(w, "cmdOpenFolder")->isHidden());
    EXPECT_EQ(child<QProgressBar>(w, "chunkProgressBar")->value(), 0);
    EXPECT_TRUE(child<QLineEdit>(w, "currentChunkBox")->text().isEmpty());
    EXPECT_TRUE(button(w, "koiButton")->isChecked());
    EXPECT_TRUE(button(w, "recodeButton")->isEnabled());
    EXPECT_EQ(button(w, "recodeButton")->text(), QStringLiteral("Записать koi.WIN"));
    ASSERT_EQ(preview->count(), 1);
    EXPECT_EQ(preview->item(0)->text(), QStringLiteral("Привет, мир!"));
    QTest::mouseClick(button(w, "dosButton"), Qt::LeftButton);  // DOS: another recoded preview
    EXPECT_TRUE(button(w, "dosButton")->isChecked());

    // A book that needs no recoding: no button stands pressed, no copy is offered, and the
    // preview is its own text.
    ASSERT_TRUE(clickItem(files, QStringLiteral("plain.txt")));
    for (const char* name : {"dosButton", "koiButton", "isoButton"})
        EXPECT_FALSE(button(w, name)->isChecked()) << name;
    EXPECT_FALSE(button(w, "recodeButton")->isEnabled());
    EXPECT_EQ(button(w, "recodeButton")->text(), QStringLiteral("Перекодировать файл"));
    ASSERT_EQ(preview->count(), 1);
    EXPECT_EQ(preview->item(0)->text(), QStringLiteral("Обычный текст."));
    EXPECT_EQ(child<QLineEdit>(w, "fileSizeBox")->text(), QStringLiteral("16 байт"));

    // The user may still recode it by pressing a code page: then the copy is offered.
    QTest::mouseClick(button(w, "dosButton"), Qt::LeftButton);
    EXPECT_TRUE(button(w, "dosButton")->isChecked());
    EXPECT_TRUE(button(w, "recodeButton")->isEnabled());
    EXPECT_EQ(button(w, "recodeButton")->text(), QStringLiteral("Записать plain.WIN"));
}

}  // namespace
}  // namespace vocarta::testing
