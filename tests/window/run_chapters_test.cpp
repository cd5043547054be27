// The end of a run in the window lists the book's chapters, each with the file it begins in
// and where, as `vocarta-cli info` does for the book folder.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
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

// A book of two chapters in `lib`, started in the window with the copying encoder; `m4b`
// ticks the box that builds the M4B afterwards.
void voiceTwoChapters(window::MainWindow& w, const TempDir& lib, const TempDir& work,
                      const TempDir& tools, bool m4b) {
    // Each chapter is a heading, an empty line, twenty equal sentences and an empty line, 46 lines
    // for the two.
    std::vector<std::string> lines;
    for (const char* heading : {"ГЛАВА ПЕРВАЯ", "ГЛАВА ВТОРАЯ"}) {
        lines.push_back(heading);
        lines.push_back("");
        for (int k = 0; k < 20; ++k)
            lines.push_back("Он шёл по дороге и думал о том, как хорошо было бы вернуться домой.");
        lines.push_back("");
    }
    writeCp1251Lines(lib.file("kniga.txt"), lines);
    writeCopyEncoder(tools.str());
    // A failed ASSERT leaves only this helper; the caller goes on to its own ASSERT on the output
    // file, which then ends the test.
    ASSERT_TRUE(chooseBookForRun(w, lib, work, tools, QStringLiteral("kniga.txt")));
    // Set before the save and the start, so that both see the box as the test wants it.
    child<QCheckBox>(w, "CheckM4b")->setChecked(m4b);
    QTest::mouseClick(child<QPushButton>(w, "savePresetsButton"),
                      Qt::LeftButton);                                        // save the settings
    // The callers look for the finished files straight after this click, without waiting, so the
    // run has to be over when it returns.
    QTest::mouseClick(child<QPushButton>(w, "startButton"), Qt::LeftButton);  // start
}

TEST(WindowRunChapters, TheSummaryListsTheChaptersWithTheirFiles) {
    qtApp();
    TempDir dir, lib, work, tools;
    ScopedCwd cwd(dir.path());
    FakeSpeechEngine engine;
    platform::PosixProcessRunner runner;
    FakeShutdown shutdown;
    auto shown = showWindow({&engine, &runner, &shutdown});
    window::MainWindow& w = *shown;
    voiceTwoChapters(w, lib, work, tools, false);
    ASSERT_TRUE(fs::exists(work.path() / "kniga" / "0001.mp3"));
    // With the box unticked, the run must leave the MP3s alone and build no M4B.
    EXPECT_FALSE(fs::exists(work.path() / "kniga.m4b"));

    const QString summary = child<QLabel>(w, "RunSummaryText")->text();
    EXPECT_TRUE(summary.contains(QStringLiteral(", 2 главы — в папке"))) << summary.toStdString();
    const QString status = statusText(w);
    // The first chapter opens the book, so its file is known exactly.
    EXPECT_TRUE(status.contains(QStringLiteral("Главы:\n  ГЛАВА ПЕРВАЯ — 0001.mp3, ")))
        << status.toStdString();
    // Where the second chapter begins depends on how the text was cut into chunks, so only the
    // leading zeros of the file name are checked.
    EXPECT_TRUE(status.contains(QStringLiteral("\n  ГЛАВА ВТОРАЯ — 000"))) << status.toStdString();
    EXPECT_TRUE(child<QLabel>(w, "RunSummaryText")->toolTip().contains("ГЛАВА ВТОРАЯ"));
}

TEST(WindowRunChapters, TheM4bBoxBuildsTheBookIntoOneFileWithItsChapters) {
    // Without ffmpeg the test is skipped, or fails where corpusRequired() says that a skip is not
    // allowed. Checked first, before any window or folder is made.
    if (runCommand({"sh", "-c", "command -v ffmpeg"}).exitCode != 0) {
        if (corpusRequired()) FAIL() << "ffmpeg is not installed";
        GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
    }
    qtApp();
    TempDir dir, lib, work, tools;
    ScopedCwd cwd(dir.path());
    FakeSpeechEngine engine;
    platform::PosixProcessRunner runner;
    FakeShutdown shutdown;
    auto shown = showWindow({&engine, &runner, &shutdown});
    window::MainWindow& w = *shown;
    voiceTwoChapters(w, lib, work, tools, true);
    ASSERT_TRUE(fs::exists(work.path() / "kniga.m4b")) << statusText(w).toStdString();
    EXPECT_TRUE(statusText(w).contains(QStringLiteral("(глав: 2)"))) << statusText(w).toStdString();
    // No working file may be left beside the book: a name such as "kniga.m4b.tmp" would fail,
    // while "kniga.m4b" passes because no dot follows its extension. Only the work folder itself
    // is searched, not the folders in it.
    for (const auto& e : fs::directory_iterator(work.path()))
        EXPECT_EQ(e.path().filename().string().find(".m4b."), std::string::npos) << e.path();
}

}  // namespace
}  // namespace vocarta::testing
