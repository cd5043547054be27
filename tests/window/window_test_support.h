#pragma once
// What the window tests share: the Qt application, the window shown on it, and helpers
// that find the real widgets by objectName and click them. The speech engine of the tests
// is the shared FakeSpeechEngine.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSlider>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "question_answerer.h"
#include "support/fake_speech_engine.h"
#include "support/test_support.h"
#include "window/main_window.h"
#include "window/picker.h"

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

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

// The window with `services`, shown and exposed.
inline std::unique_ptr<window::MainWindow> showWindow(window::WindowServices services) {
    auto w = std::make_unique<window::MainWindow>(services);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    return w;
}

// Everything the status box (statusBox) holds.
inline QString statusText(QWidget& w) {
    return child<QPlainTextEdit>(w, "statusBox")->toPlainText();
}

// The ten panels a run hides and gives back.
inline constexpr const char* kRunPanels[] = {
    "bookSourceFrame", "bookToolsFrame",  "settingsFrame", "startFrame",   "voiceFrame",
    "textToolsFrame",  "workFolderFrame", "presetsFrame",  "encoderFrame", "dictionaryFrame"};

// The window ready to voice `book` of the folder `lib` into `work`: the copying encoder of
// `tools` (writeCopyEncoder) picked, chunks of one minute.
inline bool chooseBookForRun(window::MainWindow& w, const TempDir& lib, const TempDir& work,
                             const TempDir& tools, const QString& book) {
    w.libraryPicker()->setFolder(QString::fromStdString(lib.str()));
    w.workPicker()->setFolder(QString::fromStdString(work.str()));
    w.encoderPicker()->setFolder(QString::fromStdString(tools.str()));
    if (!clickItem(child<QListWidget>(w, "encoderFileList"), QStringLiteral("copy-encoder")))
        return false;
    child<QSlider>(w, "chunkMinutesSlider")->setValue(1);
    return clickItem(child<QListWidget>(w, "bookFileList"), book);
}

// "copy-encoder" in `dir`: it encodes the WAV (its next-to-last argument) to the MP3 (its
// last) with lame's defaults, whatever options the window hands over.
inline std::string writeCopyEncoder(const std::string& dir) {
    const std::string path = (std::filesystem::path(dir) / "copy-encoder").string();
    writeFile(path,
              "#!/bin/sh\nfor a in \"$@\"; do prev=\"$last\"; last=\"$a\"; done\n"
              "exec lame --quiet \"$prev\" \"$last\"\n");
    chmod(path.c_str(), 0755);
    return path;
}

}  // namespace vocarta::testing
