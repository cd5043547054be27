// Stopping a run from the window: «Остановить» stops it where it stands and keeps the window,
// «Закончить сеанс» during a run asks before it stops and closes, and a window opened where an
// unfinished run was left offers to continue it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>

#include "platform/process_runner_posix.h"
#include "support/fake_speech_engine.h"
#include "support/test_support.h"
#include "window/main_window.h"
#include "window/picker.h"
#include "window_test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;
using window::MainWindow;

class StopTest : public ::testing::Test {
  protected:
    StopTest() : cwd(dir.path()) {
        qtApp();
        questions().reset();
        fs::create_directories(lib.path());
        fs::create_directories(work.path());
        writeCopyEncoder(tools.str());
    }
    ~StopTest() override { questions().reset(); }

    std::unique_ptr<MainWindow> makeWindow(conversion::SpeechEngine& e) {
        return showWindow({&e, &runner, &shutdown});
    }
    // A window ready to voice lib/«Бесы.txt» in one-minute chunks with the copying encoder,
    // its settings saved (voicing runs with the saved ones).
    std::unique_ptr<MainWindow> readyWindow(conversion::SpeechEngine& e) {
        std::vector<std::string> lines;
        for (int k = 1; k <= 30; ++k)
            lines.push_back("Абзац " + std::to_string(k) +
                            ". Он шёл по дороге и думал о том, как хорошо было бы вернуться "
                            "домой до темноты, пока не начался дождь и не поднялся ветер.");
        writeCp1251Lines(lib.file("Бесы.txt"), lines);
        auto w = makeWindow(e);
        w->libraryPicker()->setFolder(QString::fromStdString(lib.str()));
        w->workPicker()->setFolder(QString::fromStdString(work.str()));
        w->encoderPicker()->setFolder(QString::fromStdString(tools.str()));
        EXPECT_TRUE(
            clickItem(child<QListWidget>(*w, "encoderFileList"), QStringLiteral("copy-encoder")));
        child<QSlider>(*w, "chunkMinutesSlider")->setValue(1);
        for (const char* s : {"narrationSpeedSlider", "speechSpeedSlider", "authorSpeedSlider"})
            child<QSlider>(*w, s)->setValue(135);
        child<QSpinBox>(*w, "Jobs")->setValue(1);
        EXPECT_TRUE(clickItem(child<QListWidget>(*w, "bookFileList"), QStringLiteral("Бесы.txt")));
        QTest::mouseClick(child<QPushButton>(*w, "savePresetsButton"), Qt::LeftButton);
        return w;
    }
    // Presses `button` once chunk `chunk` is being spoken.
    void pressAtChunk(FakeSpeechEngine& engine, MainWindow& w, const char* chunk,
                      const char* button, bool* shown = nullptr) {
        engine.onSpeak = [&w, chunk, button, shown](const FakeSpeechEngine::Spoken& s) {
            if (s.wav.find(chunk) == std::string::npos) return;
            QTimer::singleShot(0, [&w, button, shown] {
                QPushButton* b = child<QPushButton>(w, button);
                if (shown) *shown = b->isVisible();
                QTest::mouseClick(b, Qt::LeftButton);
            });
        };
    }
    int mp3s() const {
        int n = 0;
        for (const auto& e : fs::directory_iterator(work.path() / "Бесы"))
            n += e.path().extension() == ".mp3";
        return n;
    }

    TempDir dir, lib, work, tools;
    ScopedCwd cwd;
    platform::PosixProcessRunner runner;
    FakeShutdown shutdown;
};

TEST_F(StopTest, StopKeepsTheWindowAndTheNextStartOffersTheBook) {
    int chunks = 0;
    {
        FakeSpeechEngine engine;
        engine.pollsPerText = 20;
        auto w = readyWindow(engine);
        QSignalSpy quit(w.get(), &MainWindow::quitRequested);
        EXPECT_TRUE(child<QWidget>(*w, "cmdStopRun")->isHidden());  // nothing to stop yet
        bool stopShown = false;
        pressAtChunk(engine, *w, "0003.wav", "cmdStopRun", &stopShown);
        QTest::mouseClick(child<QPushButton>(*w, "startButton"), Qt::LeftButton);

        EXPECT_TRUE(stopShown);
        EXPECT_EQ(quit.count(), 0);  // the program goes on
        EXPECT_TRUE(questions().asked.empty());
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->runInProgress());
        const auto resume = readCp1251Lines("Vocarta.tmp");
        ASSERT_GE(resume.size(), 4u);
        EXPECT_EQ(resume[0], "3");  // where it stood, as after Ctrl-C of the command line
        chunks = std::stoi(resume[1]);
        EXPECT_EQ(mp3s(), 2);
        // The window is back to choosing: the panels, start, continue and stop the session.
        for (const char* name : kRunPanels)
            EXPECT_FALSE(child<QWidget>(*w, name)->isHidden()) << name;
        for (const char* name : {"startButton", "continueButton", "finishButton"}) {
            EXPECT_FALSE(child<QWidget>(*w, name)->isHidden()) << name;
            EXPECT_TRUE(child<QWidget>(*w, name)->isEnabled()) << name;
        }
        EXPECT_TRUE(child<QWidget>(*w, "cmdStopRun")->isHidden());
        EXPECT_FALSE(child<QWidget>(*w, "ResumeOffer")->isHidden());
        EXPECT_EQ(child<QLabel>(*w, "ResumeOfferText")->text(),
                  QStringLiteral("Продолжить «Бесы» с фрагмента 3?"));
    }

    // The program is started again in the same folder: it offers the unfinished book.
    {
        FakeSpeechEngine engine;
        auto w = makeWindow(engine);
        EXPECT_EQ(w->tabs()->currentIndex(), 0);
        ASSERT_FALSE(child<QWidget>(*w, "ResumeOffer")->isHidden());
        EXPECT_EQ(child<QLabel>(*w, "ResumeOfferText")->text(),
                  QStringLiteral("Продолжить «Бесы» с фрагмента 3?"));
        QTest::mouseClick(child<QPushButton>(*w, "cmdResumeOffer"), Qt::LeftButton);
        EXPECT_EQ(engine.spoken.size(), static_cast<std::size_t>(chunks - 2));
        EXPECT_EQ(mp3s(), chunks);
        EXPECT_TRUE(child<QWidget>(*w, "ResumeOffer")->isHidden());
    }

    // A finished book is offered no more.
    FakeSpeechEngine engine;
    auto w = makeWindow(engine);
    EXPECT_TRUE(child<QWidget>(*w, "ResumeOffer")->isHidden());
}

TEST_F(StopTest, FinishingTheSessionDuringARunAsksFirst) {
    FakeSpeechEngine engine;
    engine.pollsPerText = 20;
    auto w = readyWindow(engine);
    QSignalSpy quit(w.get(), &MainWindow::quitRequested);
    // «Нет» at chunk 2: the run goes on; «Да» at chunk 4: it stops and the program ends.
    questions().answers = {false, true};
    engine.onSpeak = [&](const FakeSpeechEngine::Spoken& s) {
        if (s.wav.find("0002.wav") != std::string::npos ||
            s.wav.find("0004.wav") != std::string::npos)
            QTimer::singleShot(0, [&] {
                QTest::mouseClick(child<QPushButton>(*w, "finishButton"), Qt::LeftButton);
            });
    };
    QTest::mouseClick(child<QPushButton>(*w, "startButton"), Qt::LeftButton);
    ASSERT_EQ(questions().asked.size(), 2u);
    EXPECT_TRUE(questions().asked[0].contains(QStringLiteral("закрыть программу")));
    EXPECT_EQ(quit.count(), 1);
    EXPECT_EQ(readCp1251Lines("Vocarta.tmp")[0], "4");
    EXPECT_EQ(mp3s(), 3);
}

}  // namespace
}  // namespace vocarta::testing
