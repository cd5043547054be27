// Conversions run from the window: the real engine and encoder end to end, stop during a
// run with continue afterwards, closing during a run, and the shutdown check box.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <filesystem>

#include "platform/process_runner_posix.h"
#include "speech/espeak_engine.h"
#include "support/fake_clock.h"
#include "support/fake_speech_engine.h"
#include "support/test_support.h"
#include "text/plural.h"
#include "window/dictionary_tab.h"
#include "window/main_window.h"
#include "window/picker.h"
#include "window_test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;
using window::MainWindow;

// A book of `paragraphs` lines of about 200 characters each.
void writeLongBook(const std::string& path, int paragraphs) {
    std::vector<std::string> lines;
    for (int k = 1; k <= paragraphs; ++k)
        lines.push_back("Абзац " + std::to_string(k) +
                        ". Он шёл по дороге и думал о том, как хорошо было бы вернуться домой "
                        "до темноты, пока не начался дождь и не поднялся ветер над полем.");
    writeCp1251Lines(path, lines);
}

// The real runner, noting whether the stop button was offered when an encoder started.
class WatchingRunner : public conversion::ProcessRunner {
  public:
    int start(const std::vector<std::string>& argv, const std::string& log) override {
        if (watch) stopShownAtEncoder.push_back(!watch->isHidden());
        return real.start(argv, log);
    }
    std::optional<int> poll(int pid) override { return real.poll(pid); }
    void terminate(int pid) override { real.terminate(pid); }
    platform::PosixProcessRunner real;
    QWidget* watch = nullptr;
    std::vector<bool> stopShownAtEncoder;
};

class RunTest : public ::testing::Test {
  protected:
    RunTest() : cwd(dir.path()) {
        qtApp();
        fs::create_directories(lib.path());
        fs::create_directories(work.path());
    }

    std::unique_ptr<MainWindow> makeWindow(conversion::SpeechEngine* e,
                                           const conversion::Clock* clock = nullptr) {
        return showWindow({e, &runner, &shutdown, nullptr, clock});
    }
    // Library, working folder, encoder and short chunks; the settings saved, as the chunk
    // loop runs with the saved settings.
    void prepareWindow(MainWindow& w, const QString& book, const std::string& encoderDir,
                       const QString& encoder) {
        w.libraryPicker()->setFolder(QString::fromStdString(lib.str()));
        w.workPicker()->setFolder(QString::fromStdString(work.str()));
        if (!encoder.isEmpty()) {
            w.encoderPicker()->setFolder(QString::fromStdString(encoderDir));
            ASSERT_TRUE(clickItem(child<QListWidget>(w, "encoderFileList"), encoder));
        }
        child<QSlider>(w, "chunkMinutesSlider")->setValue(1);
        for (const char* s : {"narrationSpeedSlider", "speechSpeedSlider", "authorSpeedSlider"})
            child<QSlider>(w, s)->setValue(135);
        ASSERT_TRUE(clickItem(child<QListWidget>(w, "bookFileList"), book));
        QTest::mouseClick(child<QPushButton>(w, "savePresetsButton"), Qt::LeftButton);
        w.tabs()->setCurrentIndex(0);  // the user follows the run on "Библиотека"
    }
    // A window ready to convert lib/`book` (`paragraphs` long) with the copying encoder;
    // `jobs` > 0 sets the encoder count before the settings are saved.
    std::unique_ptr<MainWindow> readyWindow(conversion::SpeechEngine& engine, const char* book,
                                            int paragraphs, int jobs = 0) {
        writeLongBook(lib.file(book), paragraphs);
        writeCopyEncoder(tools.str());
        auto w = makeWindow(&engine);
        if (jobs > 0) child<QSpinBox>(*w, "Jobs")->setValue(jobs);
        prepareWindow(*w, QString::fromUtf8(book), tools.str(), QStringLiteral("copy-encoder"));
        return w;
    }
    QString lastStatusLine(MainWindow& w) {
        const QStringList lines = statusText(w).split('\n', Qt::SkipEmptyParts);
        return lines.isEmpty() ? QString() : lines.back();
    }
    void expectPanelsShown(MainWindow& w, bool shown) {
        for (const char* name : kRunPanels)
            EXPECT_EQ(child<QWidget>(w, name)->isHidden(), !shown) << name;
    }
    std::vector<std::string> filesWith(const fs::path& folder, const std::string& ext) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == ext) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir, lib, work, tools;
    ScopedCwd cwd;
    WatchingRunner runner;
    FakeShutdown shutdown;
};

TEST_F(RunTest, RealConversionOfATinyBookMakesMp3Files) {
    if (runCommand({"sh", "-c", "command -v lame"}).exitCode != 0) GTEST_SKIP() << "no lame";
    writeCp1251Lines(lib.file("Сказка.txt"),
                     {"Жил-был кот.", "— Где ты был? — спросила кошка.", "Кот молчал."});
    speech::EspeakEngine engine;
    auto w = makeWindow(&engine);
    prepareWindow(*w, QStringLiteral("Сказка.txt"), {}, {});  // lame from PATH
    QTest::mouseClick(child<QPushButton>(*w, "startButton"), Qt::LeftButton);

    const fs::path book = work.path() / "Сказка";
    EXPECT_EQ(filesWith(book, ".mp3"), std::vector<std::string>{"0001.mp3"});
    EXPECT_GT(fs::file_size(book / "0001.mp3"), 1000u);
    EXPECT_TRUE(filesWith(book, ".wav").empty());  // "Удалять WAV"
    EXPECT_TRUE(filesWith(book, ".txt").empty());  // "Удалять TXT"
    EXPECT_EQ(lastStatusLine(*w), QStringLiteral("Работа завершена"));
    expectPanelsShown(*w, true);
    EXPECT_TRUE(child<QWidget>(*w, "continueButton")->isHidden());
    EXPECT_FALSE(w->runInProgress());
    EXPECT_EQ(shutdown.calls, 0);

    // The end of the run offers the book folder; the desktop is asked to open it (here a
    // browser's setSource stands in for the file manager).
    auto* open = child<QPushButton>(*w, "cmdOpenFolder");
    ASSERT_FALSE(open->isHidden());
    QTextBrowser fileManager;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &fileManager, "setSource");
    QTest::mouseClick(open, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(fileManager.source(), QUrl::fromLocalFile(QString::fromStdString(book.string())));
}

TEST_F(RunTest, TheDefaultDictionaryIsPreselectedAndLoaded) {
    auto w = makeWindow(nullptr);
    EXPECT_TRUE(child<QPushButton>(*w, "cmdOpenFolder")->isHidden());  // no run yet
    const std::string def = VOCARTA_SOURCE_DIR "/data/dictionaries/stress-ru.dic";
    w->preselectDictionary(def);
    auto* files = child<QListWidget>(*w, "dictionaryFileList");
    ASSERT_NE(files->currentItem(), nullptr);
    EXPECT_EQ(files->currentItem()->text(), QStringLiteral("stress-ru.dic"));
    EXPECT_EQ(w->dictionary().loadedPath, def);
    EXPECT_GT(w->dictionary().dicItem(), 100000);
    EXPECT_EQ(w->dictionaryTab()->dictionaryFolder(), QDir::currentPath());  // saves go here
}

TEST_F(RunTest, FirstStartWithoutSavedSettingsVoicesWithTheWindowValues) {
    writeCp1251Lines(lib.file("Сказка.txt"), {"Жил-был кот.", "Кот молчал."});
    const std::string encoder = writeCopyEncoder(tools.str());
    FakeSpeechEngine engine;
    auto w = makeWindow(&engine);
    w->libraryPicker()->setFolder(QString::fromStdString(lib.str()));
    w->workPicker()->setFolder(QString::fromStdString(work.str()));
    w->encoderPicker()->setFolder(QString::fromStdString(tools.str()));
    ASSERT_TRUE(
        clickItem(child<QListWidget>(*w, "encoderFileList"), QStringLiteral("copy-encoder")));
    ASSERT_TRUE(clickItem(child<QListWidget>(*w, "bookFileList"), QStringLiteral("Сказка.txt")));
    ASSERT_FALSE(fs::exists("Vocarta.ini"));
    QTest::mouseClick(child<QPushButton>(*w, "startButton"), Qt::LeftButton);

    EXPECT_EQ(filesWith(work.path() / "Сказка", ".mp3"), std::vector<std::string>{"0001.mp3"});
    EXPECT_EQ(lastStatusLine(*w), QStringLiteral("Работа завершена"));
    EXPECT_FALSE(fs::exists("Vocarta.ini"));  // nothing was saved behind the user's back
}

TEST_F(RunTest, StopDuringARunWritesTheResumeFileAndContinueFinishes) {
    const fs::path book = work.path() / "Роман";
    int chunks = 0;
    {
        FakeSpeechEngine engine;
        engine.pollsPerText = 20;
        auto w = readyWindow(engine, "Роман.txt", 30, 1);
        QSignalSpy quit(w.get(), &MainWindow::quitRequested);
        bool stopShown = false;
        engine.onSpeak = [&](const FakeSpeechEngine::Spoken& s) {
            if (s.wav.find("0003.wav") == std::string::npos) return;
            // The user presses stop while chunk 3 is spoken.
            QTimer::singleShot(0, [&] {
                QPushButton* stop = child<QPushButton>(*w, "finishButton");
                stopShown = stop->isVisible();
                QTest::mouseClick(stop, Qt::LeftButton);
            });
        };
        runner.watch = child<QWidget>(*w, "finishButton");
        QTest::mouseClick(child<QPushButton>(*w, "startButton"), Qt::LeftButton);
        runner.watch = nullptr;
        EXPECT_TRUE(stopShown);
        // The stop button stays shown while a chunk is encoded: the next chunk is being
        // spoken meanwhile, and a stop ends the encoder too (the chunk keeps its text). So
        // at the trial encode before the first chunk, and at chunks 1 and 2.
        EXPECT_EQ(runner.stopShownAtEncoder, (std::vector<bool>{true, true, true}));
        EXPECT_EQ(quit.count(), 1);
        const auto resume = readCp1251Lines("Vocarta.tmp");
        ASSERT_EQ(resume.size(), 5u);  // the last one the cut's id
        EXPECT_EQ(resume[0], "3");
        chunks = std::stoi(resume[1]);
        EXPECT_GT(chunks, 3);
        EXPECT_EQ(resume[3], "Роман");
        EXPECT_EQ(filesWith(book, ".mp3"), (std::vector<std::string>{"0001.mp3", "0002.mp3"}));
        EXPECT_TRUE(fs::exists(book / "0003.txt"));  // the unfinished chunk keeps its text
        EXPECT_TRUE(fs::exists("Vocarta.ini"));
    }

    // The program is started again; continue voices chunk 3 to the end.
    FakeSpeechEngine engine;
    auto w = makeWindow(&engine);
    bool startBlocked = false;
    int barMaximum = 0;
    engine.onSpeak = [&](const FakeSpeechEngine::Spoken&) {
        // While a continued run goes on, no second run can be started, and a book clicked
        // in the library leaves the run's progress bar alone.
        startBlocked = !child<QPushButton>(*w, "startButton")->isEnabled() &&
                       !child<QPushButton>(*w, "continueButton")->isEnabled();
        w->startConversion();
        clickItem(child<QListWidget>(*w, "bookFileList"), QStringLiteral("Роман.txt"));
        barMaximum = child<QProgressBar>(*w, "bookProgressBar")->maximum();
    };
    w->libraryPicker()->setFolder(QString::fromStdString(lib.str()));
    QTest::mouseClick(child<QPushButton>(*w, "continueButton"), Qt::LeftButton);
    EXPECT_TRUE(startBlocked);
    EXPECT_EQ(barMaximum, chunks);
    EXPECT_EQ(engine.spoken.size(), static_cast<std::size_t>(chunks - 2));
    EXPECT_EQ(filesWith(book, ".mp3").size(), static_cast<std::size_t>(chunks));
    EXPECT_EQ(lastStatusLine(*w), QStringLiteral("Работа завершена"));
    EXPECT_EQ(readCp1251Lines("Vocarta.tmp")[0], std::to_string(chunks));
    EXPECT_TRUE(child<QPushButton>(*w, "startButton")->isEnabled());
    EXPECT_EQ(shutdown.calls, 0);
}

// Closing the window or Ctrl+Q during a run asks first, as «Закончить сеанс» does; «Нет»
// lets the run go on to its end.
TEST_F(RunTest, ClosingTheWindowDuringARunAsksFirst) {
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Ctrl+Q" : "close");
        questions().reset();
        questions().answers = {false};
        FakeSpeechEngine engine;
        engine.pollsPerText = 5;
        fs::remove_all(work.path() / "Роман");
        auto w = readyWindow(engine, "Роман.txt", 6, 1);
        QSignalSpy quit(w.get(), &MainWindow::quitRequested);
        engine.onSpeak = [&](const FakeSpeechEngine::Spoken& s) {
            if (s.wav.find("0001.wav") == std::string::npos) return;
            QTimer::singleShot(0, [&] {
                if (byKey)
                    QTest::keyClick(w.get(), Qt::Key_Q, Qt::ControlModifier);
                else
                    w->close();
            });
        };
        QTest::mouseClick(child<QPushButton>(*w, "startButton"), Qt::LeftButton);
        ASSERT_EQ(questions().asked.size(), 1u);
        EXPECT_TRUE(questions().asked[0].startsWith(QStringLiteral("Идёт озвучка. Остановить её")))
            << questions().asked[0].toStdString();
        EXPECT_EQ(quit.count(), 0);
        EXPECT_EQ(lastStatusLine(*w), QStringLiteral("Работа завершена"));
        EXPECT_TRUE(w->isVisible());
    }
    questions().reset();
}

TEST_F(RunTest, ClosingTheWindowDuringARunActsAsStop) {
    FakeSpeechEngine engine;
    engine.pollsPerText = 20;
    auto w = readyWindow(engine, "Роман.txt", 20, 1);
    QSignalSpy quit(w.get(), &MainWindow::quitRequested);
    engine.onSpeak = [&](const FakeSpeechEngine::Spoken& s) {
        if (s.wav.find("0002.wav") != std::string::npos) QTimer::singleShot(0, [&] { w->close(); });
    };
    QTest::mouseClick(child<QPushButton>(*w, "startButton"), Qt::LeftButton);
    EXPECT_EQ(quit.count(), 1);
    EXPECT_EQ(readCp1251Lines("Vocarta.tmp")[0], "2");
    EXPECT_EQ(engine.spoken.size(), 2u);
    EXPECT_TRUE(fs::exists(work.path() / "Роман" / "0002.txt"));
}

// The dictionary tab and the voice list stay on screen during a run; a loudspeaker text
// would join the chunk's speech, a voice change would reach the next chunks, and the complex
// check's answer wait would hold the run up.
TEST_F(RunTest, ControlsThatWouldDisturbARunAreOffWhileItSpeaks) {
    FakeSpeechEngine engine;
    auto w = readyWindow(engine, "Роман.txt", 20);
    const char* const speechControls[] = {
        "speakTestButton",   "speakPlainButton",   "speakRow1",
        "speakRow9",         "listenButton",       "voiceList",
        "loadPresetsButton", "loadSettingsButton", "complexCheckButton"};
    std::vector<std::string> onDuringRun;
    engine.onSpeak = [&](const FakeSpeechEngine::Spoken& s) {
        if (s.wav.find("0001.wav") == std::string::npos) return;
        for (const char* name : speechControls)
            if (child<QWidget>(*w, name)->isEnabled()) onDuringRun.push_back(name);
    };
    QTest::mouseClick(child<QPushButton>(*w, "startButton"), Qt::LeftButton);
    EXPECT_EQ(lastStatusLine(*w), QStringLiteral("Работа завершена"));
    EXPECT_EQ(onDuringRun, std::vector<std::string>{});
    for (const char* name : speechControls)
        EXPECT_TRUE(child<QWidget>(*w, name)->isEnabled()) << name;
}

TEST_F(RunTest, StartingARunCutsOffTheTestPhrase) {
    FakeSpeechEngine engine;
    auto w = readyWindow(engine, "Рассказ.txt", 3);
    engine.pollsPerText = 100000;  // the test phrase is still being spoken
    QTest::mouseClick(child<QPushButton>(*w, "listenButton"), Qt::LeftButton);
    ASSERT_EQ(engine.spoken.size(), 5u);
    engine.pollsPerText = 3;
    int stopsAtFirstChunk = -1;
    engine.onSpeak = [&](const FakeSpeechEngine::Spoken& s) {
        if (s.wav.find("0001.wav") != std::string::npos) stopsAtFirstChunk = engine.stops;
    };
    QTest::mouseClick(child<QPushButton>(*w, "startButton"), Qt::LeftButton);
    EXPECT_EQ(stopsAtFirstChunk, 1);
    EXPECT_EQ(lastStatusLine(*w), QStringLiteral("Работа завершена"));
}

TEST_F(RunTest, ShutdownCheckBoxCallsTheShutdownAtTheEnd) {
    writeLongBook(lib.file("Рассказ.txt"), 3);
    const std::string encoder = writeCopyEncoder(tools.str());
    FakeSpeechEngine engine;
    auto w = makeWindow(&engine);
    child<QCheckBox>(*w, "shutDownCheck")->setChecked(true);
    child<QCheckBox>(*w, "minimiseCheck")->setChecked(true);
    prepareWindow(*w, QStringLiteral("Рассказ.txt"), tools.str(), QStringLiteral("copy-encoder"));
    QTest::mouseClick(child<QPushButton>(*w, "startButton"), Qt::LeftButton);
    EXPECT_EQ(lastStatusLine(*w), QStringLiteral("Работа завершена"));
    EXPECT_EQ(shutdown.calls, 1);
    EXPECT_TRUE(w->isMinimized());  // minimised at the start, not restored at the end
}

// The voicing refuses to begin after the text side is done (the saved settings it runs with
// are cut short): the window says why and gives the panels and the continue and stop
// buttons back.
TEST_F(RunTest, VoicingThatCannotBeginGivesTheWindowBack) {
    FakeSpeechEngine engine;
    auto w = readyWindow(engine, "Рассказ.txt", 3);
    writeCp1251Lines("Vocarta.ini", {"Рабочий дисковод =/", "Рабочий каталог =" + work.str()});
    QTest::mouseClick(child<QPushButton>(*w, "startButton"), Qt::LeftButton);
    EXPECT_TRUE(engine.spoken.empty());
    const QString status = statusText(*w);
    EXPECT_TRUE(status.contains(QStringLiteral("озвучка не начата"))) << status.toStdString();
    expectPanelsShown(*w, true);
    EXPECT_FALSE(child<QWidget>(*w, "continueButton")->isHidden());
    EXPECT_FALSE(child<QWidget>(*w, "finishButton")->isHidden());
    EXPECT_TRUE(child<QPushButton>(*w, "startButton")->isEnabled());
    EXPECT_FALSE(w->runInProgress());
}

TEST_F(RunTest, ContinueWithoutAResumeFileSaysSo) {
    FakeSpeechEngine engine;
    auto w = makeWindow(&engine);
    QTest::mouseClick(child<QPushButton>(*w, "savePresetsButton"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(*w, "continueButton"), Qt::LeftButton);
    EXPECT_TRUE(engine.spoken.empty());
    EXPECT_TRUE(statusText(*w).contains(QStringLiteral("Vocarta.tmp")))
        << statusText(*w).toStdString();
    EXPECT_FALSE(child<QWidget>(*w, "continueButton")->isHidden());
    EXPECT_FALSE(w->runInProgress());
}

// During a run one line tells where it stands (an earlier message does not stay over it);
// at the end the window says what was made and where, and both bars are full.
TEST_F(RunTest, ProgressLineAndEndOfRunSummary) {
    FakeSpeechEngine engine;
    auto w = readyWindow(engine, "Роман.txt", 30, 1);
    w->showStatus(QStringLiteral("Старая ошибка"));
    QStringList duringChunk3;
    engine.onSpeak = [&](const FakeSpeechEngine::Spoken& s) {
        if (s.wav.find("0003.wav") != std::string::npos)
            duringChunk3 = statusText(*w).split('\n', Qt::SkipEmptyParts);
    };
    QTest::mouseClick(child<QPushButton>(*w, "startButton"), Qt::LeftButton);

    const int chunks = std::stoi(readCp1251Lines("Vocarta.tmp")[1]);
    ASSERT_GT(chunks, 3);
    ASSERT_FALSE(duringChunk3.isEmpty());
    EXPECT_FALSE(duringChunk3.join('\n').contains(QStringLiteral("Старая ошибка")));
    EXPECT_EQ(duringChunk3.removeDuplicates(), 0) << duringChunk3.join('\n').toStdString();
    const QString line = duringChunk3.back();
    EXPECT_TRUE(line.startsWith(QStringLiteral("Фрагмент 3 из %1 · «Роман» · ").arg(chunks)))
        << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("прошло "))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("осталось ≈ "))) << line.toStdString();

    EXPECT_EQ(lastStatusLine(*w), QStringLiteral("Работа завершена"));
    EXPECT_FALSE(child<QWidget>(*w, "RunSummary")->isHidden());
    const QString summary = child<QLabel>(*w, "RunSummaryText")->text();
    const std::string files = text::countRu(chunks, "файл", "файла", "файлов") + " MP3";
    EXPECT_TRUE(summary.contains(QString::fromStdString(files))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QString::fromStdString((work.path() / "Роман").string())))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("общая длительность"))) << summary.toStdString();
    // However long the folder's path, the window keeps its design size.
    EXPECT_LE(w->minimumSizeHint().width(), 800);
    for (const char* bar : {"bookProgressBar", "chunkProgressBar"})
        EXPECT_EQ(child<QProgressBar>(*w, bar)->value(), child<QProgressBar>(*w, bar)->maximum())
            << bar;
}

// A continued run estimates the time left from the pace of its own chunks, not from the
// chunks done before it was stopped.
TEST_F(RunTest, ContinuedRunTellsElapsedAndRemainingTimeOfItsOwnPace) {
    {
        FakeSpeechEngine engine;
        engine.pollsPerText = 20;
        auto w = readyWindow(engine, "Роман.txt", 30, 1);
        engine.onSpeak = [&](const FakeSpeechEngine::Spoken& s) {
            if (s.wav.find("0003.wav") != std::string::npos)
                QTimer::singleShot(0, [&] {
                    QTest::mouseClick(child<QPushButton>(*w, "finishButton"), Qt::LeftButton);
                });
        };
        QTest::mouseClick(child<QPushButton>(*w, "startButton"), Qt::LeftButton);
        ASSERT_EQ(readCp1251Lines("Vocarta.tmp")[0], "3");
    }
    const int chunks = std::stoi(readCp1251Lines("Vocarta.tmp")[1]);
    ASSERT_GT(chunks, 5);

    // Started again with a clock that moves half a minute while each chunk is spoken.
    FakeClock clock;
    FakeSpeechEngine engine;
    auto w = makeWindow(&engine, &clock);
    QString duringChunk5;
    engine.onSpeak = [&](const FakeSpeechEngine::Spoken& s) {
        if (s.wav.find("0005.wav") != std::string::npos) duringChunk5 = lastStatusLine(*w);
        clock.advance(30);
    };
    QTest::mouseClick(child<QPushButton>(*w, "continueButton"), Qt::LeftButton);

    // A minute has gone as chunk 5's speech begins: chunks 3 and 4 were spoken, and chunk 3
    // is finished while chunk 4 is still being encoded (with one job, one chunk is spoken
    // while the one before it is encoded). The slower stage sets the pace: a minute for
    // each of the chunks after 3.
    const int left = 60 * (chunks - 3);
    ASSERT_LT(left, 3600);
    const QString expected = QStringLiteral(" · прошло 1:00, осталось ≈ %1:%2")
                                 .arg(left / 60)
                                 .arg(left % 60, 2, 10, QLatin1Char('0'));
    EXPECT_TRUE(
        duringChunk5.startsWith(QStringLiteral("Фрагмент 5 из %1 · «Роман» · ").arg(chunks)))
        << duringChunk5.toStdString();
    EXPECT_TRUE(duringChunk5.endsWith(expected)) << duringChunk5.toStdString();
    EXPECT_EQ(lastStatusLine(*w), QStringLiteral("Работа завершена"));
}

// Continue in a fresh window with nothing to continue names the missing resume file, not
// the settings.
TEST_F(RunTest, ContinueInAFreshWindowWithoutAResumeFileNamesIt) {
    FakeSpeechEngine engine;
    auto w = makeWindow(&engine);
    QTest::mouseClick(child<QPushButton>(*w, "continueButton"), Qt::LeftButton);
    const QString status = statusText(*w);
    EXPECT_TRUE(status.contains(QStringLiteral("нет файла продолжения «Vocarta.tmp»")))
        << status.toStdString();
    EXPECT_FALSE(status.contains(QStringLiteral("Vocarta.ini"))) << status.toStdString();
    EXPECT_TRUE(engine.spoken.empty());
    EXPECT_FALSE(w->runInProgress());
}

// A command-line run in this folder holds the same lock as the window: the window neither
// starts nor continues, and the command line's resume file stays as it wrote it.
TEST_F(RunTest, ARunOfTheCommandLineInTheSameFolderKeepsTheWindowOut) {
    writeLongBook(lib.file("Другая.txt"), 40);
    const std::string started = tools.file("started");
    const std::string encoder = tools.file("waiting-encoder");
    writeFile(encoder, "#!/bin/sh\n" + std::string(kTrialToLame) + "echo $$ > '" + started +
                           "'\nexec sleep 60\n");
    chmod(encoder.c_str(), 0755);
    platform::PosixProcessRunner cli;
    const int pid = cli.start({"/bin/sh", "-c",
                               "cd '" + dir.str() + "' && exec '" + cliPath() + "' convert '" +
                                   lib.file("Другая.txt") + "' --workdir '" + work.str() +
                                   "' --minutes 1 --jobs 1 --encoder '" + encoder + "'"});
    for (int i = 0; i < 6000 && readFile(started).empty(); ++i) QTest::qWait(5);
    ASSERT_FALSE(readFile(started).empty()) << "the command line never reached its encoder";
    const std::string resume = readFile(dir.file("Vocarta.tmp"));

    FakeSpeechEngine engine;
    auto w = readyWindow(engine, "Сказка.txt", 3);
    QTest::mouseClick(child<QPushButton>(*w, "startButton"), Qt::LeftButton);
    EXPECT_TRUE(lastStatusLine(*w).contains(QStringLiteral("уже идёт работа другого запуска")))
        << lastStatusLine(*w).toStdString();
    QTest::mouseClick(child<QPushButton>(*w, "continueButton"), Qt::LeftButton);
    EXPECT_TRUE(lastStatusLine(*w).contains(QStringLiteral("уже идёт работа другого запуска")))
        << lastStatusLine(*w).toStdString();
    EXPECT_TRUE(engine.spoken.empty());
    EXPECT_FALSE(fs::exists(work.path() / "Сказка"));
    EXPECT_EQ(readFile(dir.file("Vocarta.tmp")), resume);
    EXPECT_FALSE(w->runInProgress());

    ::kill(pid, SIGINT);  // the command line stops as after Ctrl-C and ends its encoder
    std::optional<int> code;
    for (int i = 0; i < 2000 && !(code = cli.poll(pid)); ++i) QTest::qWait(5);
    EXPECT_EQ(code, std::optional<int>(130));
}

}  // namespace
}  // namespace vocarta::testing
