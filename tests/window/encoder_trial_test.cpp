// Before the first chunk is spoken the window tries the encoder with its options on a moment
// of silence, as the command line does: options the encoder refuses stop the run with a
// message naming them, and nothing is spoken.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "platform/process_runner_posix.h"
#include "support/test_support.h"
#include "window/main_window.h"
#include "window_test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

TEST(WindowEncoderTrial, OptionsTheEncoderRefusesStopTheRunBeforeAnythingIsSpoken) {
    qtApp();
    questions().reset();
    TempDir dir, lib, work, tools;
    ScopedCwd cwd(dir.path());
    writeCp1251Lines(lib.file("kniga.txt"), {"Жил-был кот.", "Кот молчал."});
    // lame's own answer to an option it does not know.
    const std::string encoder = tools.file("copy-encoder");
    writeFile(encoder,
              "#!/bin/sh\nfor a in \"$@\"; do [ \"$a\" = --bogus ] && "
              "{ echo 'lame: unrecognized option --bogus' >&2; exit 1; }; done\nexit 0\n");
    ::chmod(encoder.c_str(), 0755);
    FakeSpeechEngine engine;
    engine.pollsPerText = 0;
    platform::PosixProcessRunner runner;
    FakeShutdown shutdown;
    auto w = showWindow({&engine, &runner, &shutdown});
    ASSERT_TRUE(chooseBookForRun(*w, lib, work, tools, QStringLiteral("kniga.txt")));
    child<QLineEdit>(*w, "encoderOptionsBox")->setText(QStringLiteral("--bogus"));
    QTest::mouseClick(child<QPushButton>(*w, "startButton"), Qt::LeftButton);

    const QString status = statusText(*w);
    EXPECT_TRUE(status.contains(QStringLiteral(
        "Озвучка не начата: MP3-кодировщик не закодировал пробный звук с параметрами "
        "«\"--bogus\"» — проверьте кодировщик и его параметры («Параметры командной строки "
        "Lame» на вкладке «Параметры»): кодировщик завершился с кодом 1: lame: unrecognized "
        "option --bogus")))
        << status.toStdString();
    EXPECT_TRUE(engine.spoken.empty());
    EXPECT_TRUE(fs::exists(work.path() / "kniga/0001.txt"));  // the text waits for a continue
    EXPECT_FALSE(w->runInProgress());
}

}  // namespace
}  // namespace vocarta::testing
