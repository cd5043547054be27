// What the import of an e-book has to say reaches the window's status box, as it reaches
// vocarta-cli's error stream: the characters Windows-1251 cannot hold are not dropped
// unseen.
#include <gtest/gtest.h>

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

TEST(WindowImport, TheImportsWarningsAreShown) {
    qtApp();
    TempDir dir, lib, work, tools;
    ScopedCwd cwd(dir.path());
    // Five characters no Windows-1251 text can hold.
    writeFile(lib.file("kniga.fb2"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook "
              "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><description><title-info>"
              "<book-title>Книга</book-title></title-info></description><body><section>"
              "<p>Он сказал: 你好世界 — и ушёл ☃.</p></section></body></FictionBook>");
    writeCopyEncoder(tools.str());

    FakeSpeechEngine engine;
    platform::PosixProcessRunner runner;
    FakeShutdown shutdown;
    auto shown = showWindow({&engine, &runner, &shutdown});
    window::MainWindow& w = *shown;
    ASSERT_TRUE(chooseBookForRun(w, lib, work, tools, QStringLiteral("kniga.fb2")));
    QTest::mouseClick(child<QPushButton>(w, "savePresetsButton"),
                      Qt::LeftButton);                                        // save the settings
    QTest::mouseClick(child<QPushButton>(w, "startButton"), Qt::LeftButton);  // start
    ASSERT_TRUE(fs::exists(work.path() / "kniga" / "0001.mp3"));
    const QString said = QStringLiteral("пропущено символов, которых нет в Windows-1251: 5");
    EXPECT_TRUE(statusText(w).contains(said)) << statusText(w).toStdString();

    // The command line says the same of the same book.
    TempDir other;
    auto r = runCommand({cliPath(), "prepare", lib.file("kniga.fb2"), "--workdir", other.str()},
                        other.str());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(said.toStdString()), std::string::npos) << r.err;
}

}  // namespace
}  // namespace vocarta::testing
