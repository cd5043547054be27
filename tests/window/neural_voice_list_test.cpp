// The window's voice list: eSpeak's voices, then the neural ones of the voices folder; a
// neural voice chosen speaks every role, its pitch sliders say they change nothing, and a
// voice downloaded from the window joins the list.
#include <gtest/gtest.h>

#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <thread>

#include "platform/process_runner_posix.h"
#include "settings/settings_file.h"
#include "speech/voice_list.h"
#include "support/test_support.h"
#include "window/main_window.h"
#include "window/parameters_tab.h"
#include "window/picker.h"
#include "window/voice_download_dialog.h"
#include "window_test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

// Lays down the pair of files that makes a voice visible to the list: a model and its config, both
// named after the voice. Whatever the name, the config is a copy of one fixture, so two voices
// installed this way differ only by file name. An existing folder is fine, as create_directories
// then does nothing.
void installVoice(const std::string& dir, const std::string& name) {
    fs::create_directories(dir);
    // The model holds a dummy word; listing the voice works without a real one, and speech in
    // these tests comes from the fake engine.
    writeFile(dir + "/" + name + ".onnx", "dummy");
    writeFile(dir + "/" + name + ".onnx.json",
              readFile(fixture("piper/ru_RU-test-medium.onnx.json")));
}

// The fake engine's voices under eSpeak ids, then the neural voices on disk; a download
// lays the voice's files into the folder after telling its progress.
class FakeVoices : public conversion::VoiceSource {
  public:
    explicit FakeVoices(std::string defaultDir) : m_default(std::move(defaultDir)) {}
    // Looks at the folder anew on each call, so a voice that download() has just laid down appears
    // the next time the window asks. The four eSpeak entries come first, which puts the first
    // neural voice at row 4.
    std::vector<conversion::VoiceEntry> list(const std::string& dir) override {
        std::vector<conversion::VoiceEntry> v;
        for (int n = 1; n <= 4; ++n)
            v.push_back({"espeak:v" + std::to_string(n), "Голос " + std::to_string(n),
                         conversion::VoiceEngine::Espeak, "", ""});
        // An empty `dir` stands for the default folder given to the constructor.
        auto neural = speech::installedNeuralVoices(dir.empty() ? m_default : dir);
        v.insert(v.end(), neural.begin(), neural.end());
        return v;
    }
    std::string defaultVoicesDir() const override { return m_default; }
    void download(const std::string& name, const std::string& dir,
                  const Progress& progress) override {
        // Fails if the window calls the download on the thread that built this source, because the
        // interface would be frozen until it ended.
        EXPECT_NE(std::this_thread::get_id(), mainThread) << "the window waits for nothing";
        // Five reports, from 0 to 4000 of 4000 in steps of 1000, so the window sees both an empty
        // start and a full end.
        for (int got = 0; got <= 4; ++got) progress(name + ".onnx", got * 1000, 4000);
        installVoice(dir, name);
        downloaded.push_back(name);
    }
    std::vector<std::string> downloaded;
    // Taken when the source is constructed, which happens in the test's own thread, the one that
    // also runs the window.
    std::thread::id mainThread = std::this_thread::get_id();

  private:
    std::string m_default;
};

// The window shown with the fake engine and a voice list of FakeVoices over `voicesDir`.
struct VoiceListWindow {
    explicit VoiceListWindow(const std::string& voicesDir) : source(voicesDir) {
        window::WindowServices services{&engine, &runner, &shutdown};
        services.voices = &source;
        window = showWindow(services);
    }
    // The services hold pointers to these members, so they are declared before `window`: members
    // are destroyed in reverse order, and the window goes first.
    FakeSpeechEngine engine;
    platform::PosixProcessRunner runner;
    FakeShutdown shutdown;
    FakeVoices source;
    std::unique_ptr<window::MainWindow> window;
};

// Follows one choice through the job parameters, the settings file and back. An eSpeak voice is
// picked between saving and loading, so the neural voice seen at the end can only have come from
// the file.
TEST(WindowNeuralVoices, TheListShowsTheNeuralVoiceAndItSpeaksEveryRole) {
    qtApp();
    TempDir dir, voices;
    ScopedCwd cwd(dir.path());
    // Installed before the window is built, because both the list and the first start's message
    // are checked as they stand right after it opens.
    installVoice(voices.str(), "ru_RU-irina-medium");
    VoiceListWindow shown(voices.str());
    window::MainWindow& w = *shown.window;
    auto* list = child<QListWidget>(w, "voiceList");
    ASSERT_EQ(list->count(), 5);
    EXPECT_EQ(list->item(4)->text(), QStringLiteral("Ирина (нейросеть)"));
    EXPECT_TRUE(list->item(4)->toolTip().contains(QStringLiteral("piper:ru_RU-irina-medium")));
    EXPECT_TRUE(statusText(w).contains(QStringLiteral("Установлен русский нейросетевой голос")))
        << "the first start names the installed voice: " << statusText(w).toStdString();

    auto* note = child<QLabel>(w, "neuralPitchNote");
    // A widget on a tab that is not current counts as invisible, so without this switch the check
    // below would pass for the wrong reason and the one after the click would fail.
    w.tabs()->setCurrentIndex(1);
    EXPECT_FALSE(note->isVisible());
    ASSERT_TRUE(clickItem(list, QStringLiteral("Ирина (нейросеть)")));
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("у нейросетевого голоса высота не меняется"));
    conversion::JobParameters p = w.jobParameters();
    EXPECT_EQ(p.narrationVoice, "piper:ru_RU-irina-medium");
    EXPECT_EQ(p.characterVoice, "piper:ru_RU-irina-medium");
    EXPECT_EQ(p.authorVoice, "piper:ru_RU-irina-medium");
    EXPECT_EQ(p.voice, 0) << "the eSpeak number stays for older programs";

    // Saved and loaded back, the neural voice is still the one chosen.
    QTest::mouseClick(child<QPushButton>(w, "savePresetsButton"), Qt::LeftButton);
    const auto lines = readCp1251Lines(settings::kSettingsFileName);
    // Stops the test on a short file before `lines[29]`, the thirtieth line, is read.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(settings::kSettingsLinesOwn));
    EXPECT_EQ(lines[29], "Голос повествования =piper:ru_RU-irina-medium");
    ASSERT_TRUE(clickItem(list, QStringLiteral("Голос 3")));
    EXPECT_FALSE(note->isVisible());
    // An eSpeak choice leaves the id empty and is told by the number, counted from zero: «Голос 3»
    // gives 2.
    EXPECT_EQ(w.jobParameters().narrationVoice, "");
    EXPECT_EQ(w.jobParameters().voice, 2);
    w.loadSettingsFile();
    EXPECT_EQ(w.jobParameters().narrationVoice, "piper:ru_RU-irina-medium");
    EXPECT_EQ(list->currentRow(), 4);
    EXPECT_TRUE(note->isVisible());
    // Emptied so that the voices of this test do not carry over to the next ones in the process.
    conversion::setKnownVoices({});
}

// The unknown id reaches the window only through the settings file, rewritten after the window has
// saved it, so the refusal also shows that the start reads the file again.
TEST(WindowNeuralVoices, AVoiceIdNotInTheListIsRefused) {
    qtApp();
    TempDir dir, lib, work, tools, voices;
    ScopedCwd cwd(dir.path());
    writeCp1251Lines(lib.file("kniga.txt"), {"Он шёл по дороге и думал о доме."});
    writeCopyEncoder(tools.str());
    VoiceListWindow shown(voices.str());
    window::MainWindow& w = *shown.window;
    ASSERT_TRUE(chooseBookForRun(w, lib, work, tools, QStringLiteral("kniga.txt")));
    QTest::mouseClick(child<QPushButton>(w, "savePresetsButton"), Qt::LeftButton);  // save
    settings::Settings s = settings::defaultSettings(fs::current_path().string());
    ASSERT_TRUE(settings::loadSettings(settings::kSettingsFileName, s).empty());
    // One role with an unknown voice is enough to refuse the whole run; the other roles keep what
    // was saved.
    s.job.characterVoice = "piper:ru_RU-denis-medium";
    settings::saveSettings(settings::kSettingsFileName, s);

    QTest::mouseClick(child<QPushButton>(w, "startButton"), Qt::LeftButton);  // start
    EXPECT_FALSE(w.runInProgress());
    // Refused before any work: nothing was spoken and no first MP3 was made.
    EXPECT_EQ(shown.engine.spoken.size(), 0u);
    EXPECT_FALSE(fs::exists(work.path() / "kniga" / "0001.mp3"));
    EXPECT_TRUE(statusText(w).contains(QStringLiteral("«piper:ru_RU-denis-medium»")))
        << statusText(w).toStdString();
    conversion::setKnownVoices({});
}

TEST(WindowNeuralVoices, ADownloadedVoiceJoinsTheList) {
    qtApp();
    TempDir dir, voices;
    ScopedCwd cwd(dir.path());
    VoiceListWindow shown(voices.str());
    window::MainWindow& w = *shown.window;
    EXPECT_TRUE(statusText(w).contains(QStringLiteral("«Скачать голос…»")))
        << "the first start tells how to get a Russian voice";
    auto* list = child<QListWidget>(w, "voiceList");
    ASSERT_EQ(list->count(), 4);
    w.tabs()->setCurrentIndex(1);
    // The question offers the Russian voices first; the first is taken.
    QStringList offered;
    // Armed before the click, since a modal question may keep the click from returning until it is
    // answered.
    QTimer::singleShot(50, [&] {
        auto* ask = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(ask, nullptr);
        offered = ask->comboBoxItems();
        ask->accept();
    });
    QTest::mouseClick(child<QPushButton>(w, "downloadVoiceButton"), Qt::LeftButton);
    // The download runs on another thread, so the check is repeated with events processed in
    // between, for up to five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 5, 5000);
    // value(0) gives an empty string for an empty list, so a question that never appeared fails
    // here without a crash.
    EXPECT_EQ(offered.value(0), QStringLiteral("ru_RU-irina-medium"));
    EXPECT_TRUE(offered.contains(QStringLiteral("en_US-ljspeech-medium")));
    EXPECT_EQ(list->item(4)->text(), QStringLiteral("Ирина (нейросеть)"));
    EXPECT_EQ(shown.source.downloaded, std::vector<std::string>{"ru_RU-irina-medium"});
    EXPECT_TRUE(statusText(w).contains(QStringLiteral("Голос ru_RU-irina-medium скачан")))
        << statusText(w).toStdString();
    conversion::setKnownVoices({});
}

// The arguments are seconds passed, bytes here and bytes in all. 1000 of 4000 in 10 s leaves three
// times as much, so 30 s; 1 of 3 in 60 s leaves twice as much, so 2:00.
TEST(WindowNeuralVoices, TimeLeftFollowsTheShareAlreadyHere) {
    EXPECT_EQ(window::timeLeftText(10.0, 1000, 4000), QStringLiteral("осталось 0:30"));
    EXPECT_EQ(window::timeLeftText(60.0, 1, 3), QStringLiteral("осталось 2:00"));
    // The same sum would give 1.5 s, but half a second is too short a measure, so the text stays
    // empty.
    EXPECT_EQ(window::timeLeftText(0.5, 1000, 4000), QString()) << "too early to tell";
    EXPECT_EQ(window::timeLeftText(10.0, 1000, -1), QString()) << "size unknown";
}

}  // namespace
}  // namespace vocarta::testing
