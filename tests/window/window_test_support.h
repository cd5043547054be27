#pragma once
// What the window tests share: the Qt application, a scripted speech engine, and helpers
// that click the real widgets found by objectName.
#include <QApplication>
#include <QListWidget>
#include <QStandardPaths>
#include <QTest>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "conversion/speech_engine.h"
#include "question_answerer.h"
#include "window/main_window.h"

namespace vocarta::testing {

// One QApplication for the whole test program (offscreen, CTest sets QT_QPA_PLATFORM).
inline QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "test_window";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // What the window keeps for the user (its place on screen) goes to a test folder.
        QStandardPaths::setTestModeEnabled(true);
        auto* a = new QApplication(argc, argv);
        installQuestionAnswerer(a);
        return a;
    }();
    return *app;
}

// A speech engine that records what it is asked and writes a short silent WAV file for
// every text spoken into a file. `speakPolls` makes a text stay pending for that many
// polls of pending(), so a test can press stop while a chunk is spoken.
class ScriptedEngine : public conversion::SpeechEngine {
  public:
    explicit ScriptedEngine(std::vector<std::string> names = {"Первый", "Второй", "Третий",
                                                              "Четвёртый"})
        : m_names(std::move(names)) {}

    void initialise() override { ++initialised; }
    int engineCount() const override { return static_cast<int>(m_names.size()); }
    std::string engineName(int n) const override {
        return n >= 1 && n <= engineCount() ? m_names[n - 1] : std::string();
    }
    void selectEngine(int n) override {
        if (n >= 1 && n <= engineCount()) selected = n;
    }
    int selectedEngine() const override { return selected; }
    void setOutputFile(const std::string& wavPath) override { output = wavPath; }
    void setOutputToSpeaker() override { output.clear(); }
    void speak(const std::string& cp1251Text) override {
        spoken.push_back(cp1251Text);
        outputs.push_back(output);
        if (!output.empty()) writeSilentWav(output);
        m_left = speakPolls;
        if (onSpeak) onSpeak();
    }
    std::int64_t pending() const override {
        if (m_left > 0) {
            --m_left;
            return 1;
        }
        return 0;
    }
    std::int64_t position() const override { return 0; }
    void stop() override {
        ++stops;
        m_left = 0;
    }
    std::string takeError() override {
        std::string e;
        e.swap(error);
        return e;
    }

    static void writeSilentWav(const std::string& path) {
        // 0.1 s of 22050 Hz 16-bit mono silence.
        const std::uint32_t samples = 2205, data = samples * 2;
        std::ofstream f(path, std::ios::binary);
        auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
        f.write("RIFF", 4);
        u32(36 + data);
        f.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(1);
        u32(22050);
        u32(44100);
        u16(2);
        u16(16);
        f.write("data", 4);
        u32(data);
        std::string zeros(data, '\0');
        f.write(zeros.data(), data);
    }

    int initialised = 0;
    int selected = 0;
    int stops = 0;
    int speakPolls = 0;
    std::string output;
    std::vector<std::string> spoken;
    std::vector<std::string> outputs;
    std::string error;
    std::function<void()> onSpeak;

  private:
    std::vector<std::string> m_names;
    mutable int m_left = 0;
};

template <class W>
W* child(QWidget& w, const char* name) {
    W* c = w.findChild<W*>(QString::fromUtf8(name));
    EXPECT_NE(c, nullptr) << "no widget " << name;
    return c;
}

// Clicks the row showing `text` in a list, as the user would.
inline bool clickItem(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    if (found.isEmpty()) return false;
    list->scrollToItem(found.front());
    const QRect r = list->visualItemRect(found.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    return true;
}

}  // namespace vocarta::testing
