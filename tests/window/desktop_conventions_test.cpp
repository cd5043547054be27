// What a desktop program is expected to have: a menu bar with its shortcuts, books opened
// from anywhere (the open dialog's slot, a dropped file, the recent books), the lame a run
// will use named on "Пути", the end of a run told to the desktop, and `vocarta --help`.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextBrowser>
#include <QUrl>
#include <filesystem>
#include <map>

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

// Three separate folders keep the roles apart: `dir` is the working directory, `lib` the library a
// test starts from, and `elsewhere` a place outside it, so opening a book has to change the folder
// shown.
class DesktopTest : public ::testing::Test {
  protected:
    // `cwd` is built from `dir.path()`, so `dir` has to be declared before it. `qtApp()` runs
    // before any window is made, because widgets need a QApplication first.
    DesktopTest() : cwd(dir.path()) {
        qtApp();
        fs::create_directories(lib.path());
        fs::create_directories(elsewhere.path());
    }
    // The window gets the addresses of fixture members. The tests keep it in a local pointer, so
    // it is destroyed before the engine, runner and shutdown it refers to.
    std::unique_ptr<MainWindow> makeWindow() { return showWindow({&engine, &runner, &shutdown}); }
    static QString qs(const std::string& s) { return QString::fromStdString(s); }
    // Whether the library shows `name` of `folder` as the book chosen, its opening lines
    // previewed.
    static void expectBookShown(MainWindow& w, const std::string& folder, const QString& name,
                                const QString& firstLine) {
        EXPECT_EQ(w.libraryPicker()->folder(), qs(folder));
        EXPECT_EQ(w.libraryPicker()->selectedFile(), name);
        auto* preview = child<QListWidget>(w, "bookPreview");
        // Guards `item(0)` below, which is null for an empty list. An ASSERT in a helper returns
        // from the helper only; the calling test goes on.
        ASSERT_GT(preview->count(), 0);
        EXPECT_EQ(preview->item(0)->text(), firstLine);
        EXPECT_EQ(w.tabs()->currentIndex(), 0);
    }

    // Members are destroyed in reverse order, so `cwd` goes before `dir`. Keep the folders above
    // it.
    TempDir dir, lib, elsewhere;
    ScopedCwd cwd;
    FakeSpeechEngine engine;
    platform::PosixProcessRunner runner;
    FakeShutdown shutdown;
};

TEST_F(DesktopTest, TheMenusAndTheirShortcuts) {
    auto w = makeWindow();
    EXPECT_EQ(w->tabs()->currentIndex(), 0);  // opens on "Библиотека"
    QMenu* file = child<QMenu>(*w, "menuFile");
    QMenu* help = child<QMenu>(*w, "menuHelp");
    ASSERT_TRUE(file && help);
    // `title()` returns a copy, so removing the Alt marker here leaves the menu itself unchanged
    // for the letter check further down.
    EXPECT_EQ(file->title().remove('&'), QStringLiteral("Файл"));
    EXPECT_EQ(help->title().remove('&'), QStringLiteral("Справка"));
    EXPECT_NE(child<QMenu>(*w, "menuRecentBooks"), nullptr);
    // An empty key sequence in a row is checked too: «О программе» must have no shortcut.
    const struct {
        const char* action;
        QMenu* menu;
        const char* text;
        QKeySequence keys;
    } rows[] = {
        {"actionOpenBook", file, "Открыть книгу…", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"actionQuit", file, "Выход", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"actionHelp", help, "Справка", QKeySequence(Qt::Key_F1)},
        {"actionAbout", help, "О программе", QKeySequence()},
    };
    for (const auto& r : rows) {
        auto* a = w->findChild<QAction*>(QString::fromUtf8(r.action));
        ASSERT_NE(a, nullptr) << r.action;
        // Finding the action by name only proves it exists in the window; this proves that it can
        // be reached from the expected menu.
        EXPECT_TRUE(r.menu->actions().contains(a)) << r.action;
        EXPECT_EQ(a->text().remove('&'), QString::fromUtf8(r.text)) << r.action;
        EXPECT_EQ(a->shortcut(), r.keys) << r.action;
    }
    // Alt with a letter reaches one thing only: the menus, the tabs and the run's buttons each
    // have a letter of their own.
    QStringList captions = {file->title(), help->title()};
    for (int t = 0; t < w->tabs()->count(); ++t) captions << w->tabs()->tabText(t);
    for (const char* b : {"startButton", "continueButton", "finishButton", "cmdStopRun"})
        captions << child<QPushButton>(*w, b)->text();
    // Maps an Alt letter to the caption that claimed it first, so a clash can name both captions.
    std::map<QChar, QString> letters;
    for (const QString& c : captions) {
        // The letter after '&' is the Alt key. A caption such as "&Файл" gives at = 0 and the
        // letter 'ф'. Without a marker `indexOf` gives -1 and the test stops before reading a
        // wrong character.
        const qsizetype at = c.indexOf('&');
        ASSERT_GE(at, 0) << c.toStdString();
        const QChar letter = c.at(at + 1).toLower();
        // `emplace` does not overwrite: for a letter already taken it returns false and leaves the
        // first caption in the map, which the message then prints beside the second.
        EXPECT_TRUE(letters.emplace(letter, c).second)
            << c.toStdString() << " and " << letters[letter].toStdString();
    }
    // F1: the window's part of the README, not a picture table without its pictures.
    w->findChild<QAction*>(QStringLiteral("actionHelp"))->trigger();
    // The dialog is looked up after `trigger()` has returned, so help has to open without blocking
    // its caller.
    auto* helpText = child<QTextBrowser>(*child<QWidget>(*w, "HelpDialog"), "HelpText");
    ASSERT_NE(helpText, nullptr);
    const QString shown = helpText->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("Открыть книгу"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Окно программы"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("docs/"))) << shown.toStdString();

    // «Выход» with nothing running closes the window.
    w->findChild<QAction*>(QStringLiteral("actionQuit"))->trigger();
    // The window is asked after it has closed, so closing must hide the object and not delete it;
    // `w` still owns it.
    EXPECT_FALSE(w->isVisible());
}

TEST_F(DesktopTest, ABookOpenedFromAnyFolderIsShownAndRemembered) {
    writeCp1251Lines(elsewhere.file("Записки.txt"), {"Первая строка записок.", "Вторая."});
    writeCp1251Lines(lib.file("Другая.txt"), {"Совсем другая книга."});
    auto w = makeWindow();
    w->libraryPicker()->setFolder(qs(lib.str()));
    // Starting on another tab and in another folder makes the check below meaningful: opening the
    // book has to switch both.
    w->tabs()->setCurrentIndex(2);
    const QString path = qs(elsewhere.file("Записки.txt"));
    ASSERT_TRUE(w->openBookFile(path));
    expectBookShown(*w, elsewhere.str(), QStringLiteral("Записки.txt"),
                    QStringLiteral("Первая строка записок."));
    ASSERT_FALSE(w->recentBooks().isEmpty());
    EXPECT_EQ(w->recentBooks().front(), path);

    // A way with «..» in it is the same book.
    w->libraryPicker()->setFolder(qs(lib.str()));
    // The temporary folders share a parent, so going up from `lib` and down into `elsewhere` names
    // the same file by another spelling. The recent books must store one spelling, or the book
    // would be listed twice.
    ASSERT_TRUE(w->openBookFile(
        qs(lib.str() + "/../" + fs::path(elsewhere.str()).filename().string() + "/Записки.txt")));
    expectBookShown(*w, elsewhere.str(), QStringLiteral("Записки.txt"),
                    QStringLiteral("Первая строка записок."));
    EXPECT_EQ(w->recentBooks().front(), path);
    EXPECT_EQ(w->recentBooks().count(path), 1);

    // Another book, then the first again from «Недавние книги».
    ASSERT_TRUE(w->openBookFile(qs(lib.file("Другая.txt"))));
    EXPECT_EQ(w->recentBooks().front(), qs(lib.file("Другая.txt")));
    // Newest first: the list now starts with «Другая.txt», then «Записки.txt». `value(1)` gives an
    // empty string when the list is too short, so a missing entry fails the comparison instead of
    // reading past the end.
    EXPECT_EQ(w->recentBooks().value(1), path);
    QAction* recent = nullptr;
    // The menu text is just the file name, which books in different folders may share, so the
    // action is matched by the full path in its tooltip.
    for (QAction* a : child<QMenu>(*w, "menuRecentBooks")->actions())
        if (a->toolTip() == path) recent = a;
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->text(), QStringLiteral("Записки.txt"));
    recent->trigger();
    expectBookShown(*w, elsewhere.str(), QStringLiteral("Записки.txt"),
                    QStringLiteral("Первая строка записок."));
    EXPECT_EQ(w->recentBooks().count(path), 1);  // once, at the top
    EXPECT_EQ(w->recentBooks().front(), path);

    // A book that is gone is no more offered.
    fs::remove(lib.file("Другая.txt"));
    // Nothing is expected of the menu at the moment the file disappears. Opening another book is
    // the point after which the missing one must be gone from it.
    ASSERT_TRUE(w->openBookFile(path));
    for (QAction* a : child<QMenu>(*w, "menuRecentBooks")->actions())
        EXPECT_NE(a->toolTip(), qs(lib.file("Другая.txt")));
}

TEST_F(DesktopTest, WhatIsNoBookIsRefusedWithAMessage) {
    writeFile(elsewhere.file("обложка.png"), "png");
    // Two kinds of refusal: a file that exists but is of the wrong type, and a name with a book's
    // extension and no file behind it.
    const struct {
        const char* name;
        const char* says;
    } rows[] = {{"обложка.png", "не книга"}, {"нет такой.txt", "нет"}};
    auto w = makeWindow();
    w->libraryPicker()->setFolder(qs(lib.str()));
    for (const auto& r : rows) {
        EXPECT_FALSE(w->openBookFile(qs(elsewhere.file(r.name)))) << r.name;
        // Just the last status line is read, so the message from the first row cannot satisfy the
        // second.
        EXPECT_TRUE(statusText(*w).split('\n').last().contains(QString::fromUtf8(r.says)))
            << r.name << ": " << statusText(*w).toStdString();
        EXPECT_EQ(w->libraryPicker()->folder(), qs(lib.str())) << r.name;  // left as it was
    }
}

TEST_F(DesktopTest, ADroppedBookIsOpened) {
    writeFile(elsewhere.file("обложка.png"), "png");
    writeCp1251Lines(elsewhere.file("Рассказ.txt"), {"Начало рассказа."});
    auto w = makeWindow();
    const QPoint at = w->rect().center();
    // Plays a drop as the desktop does: the drop follows only if the enter event was accepted.
    // Drop events start out ignored, so "accepted" means the window took them. The events keep a
    // pointer to `data`, which therefore outlives both.
    auto drop = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &dropped);
        return dropped.isAccepted();
    };
    const QUrl book = QUrl::fromLocalFile(qs(elsewhere.file("Рассказ.txt")));
    EXPECT_FALSE(drop({QUrl::fromLocalFile(qs(elsewhere.file("обложка.png")))}));
    EXPECT_FALSE(drop({book, book}));  // one book at a time
    // The name ends like a book's, but the address is not a local file, so the extension alone
    // must not be enough.
    EXPECT_FALSE(drop({QUrl(QStringLiteral("https://example.org/Рассказ.txt"))}));
    // Checked after all three refusals: none of them may have selected anything.
    EXPECT_TRUE(w->libraryPicker()->selectedFile().isEmpty());
    ASSERT_TRUE(drop({book}));
    expectBookShown(*w, elsewhere.str(), QStringLiteral("Рассказ.txt"),
                    QStringLiteral("Начало рассказа."));
}

TEST_F(DesktopTest, ThePathsTabNamesTheLameARunWillUse) {
    auto w = makeWindow();
    QLabel* found = child<QLabel>(*w, "EncoderFound");
    // The same PATH search decides which text is expected, so the test holds on machines with and
    // without lame.
    const QString lame = QStandardPaths::findExecutable(QStringLiteral("lame"));
    // `isHidden()` and not `isVisible()`: the label's tab is not the current one, so it would
    // count as invisible even when nobody has hidden it.
    EXPECT_FALSE(found->isHidden());
    if (lame.isEmpty())
        EXPECT_TRUE(found->text().startsWith(QStringLiteral("lame не найден")))
            << found->text().toStdString();
    else
        EXPECT_EQ(found->text(), QStringLiteral("lame найден: ") + lame);
    // An encoder picked in the list is the one used: the line goes.
    const std::string encoder = writeCopyEncoder(elsewhere.str());
    w->encoderPicker()->setFolder(qs(elsewhere.str()));
    ASSERT_TRUE(
        clickItem(child<QListWidget>(*w, "encoderFileList"), QStringLiteral("copy-encoder")));
    EXPECT_TRUE(found->isHidden());
}

TEST_F(DesktopTest, TheEndOfARunIsToldToTheDesktop) {
    // A notify-send that writes down what it was asked to show.
    const std::string told = elsewhere.file("told.txt");
    const std::string notifier = elsewhere.file("notify-send");
    // One argument goes on one line. The redirection belongs to the whole loop, so a second
    // notification would replace the first, not add to it.
    writeFile(notifier, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + told + "'\n");
    chmod(notifier.c_str(), 0755);
    writeCp1251Lines(lib.file("Сказка.txt"), {"Жил-был кот.", "Кот молчал."});
    writeCopyEncoder(elsewhere.str());
    auto w = makeWindow();
    w->setNotifierProgram(qs(notifier));
    w->libraryPicker()->setFolder(qs(lib.str()));
    w->workPicker()->setFolder(qs(dir.str()));
    w->encoderPicker()->setFolder(qs(elsewhere.str()));
    ASSERT_TRUE(
        clickItem(child<QListWidget>(*w, "encoderFileList"), QStringLiteral("copy-encoder")));
    ASSERT_TRUE(clickItem(child<QListWidget>(*w, "bookFileList"), QStringLiteral("Сказка.txt")));
    QTest::mouseClick(child<QPushButton>(*w, "startButton"), Qt::LeftButton);
    // Checked straight after the click without waiting, so the run has to be over by the time
    // `mouseClick` returns.
    ASSERT_TRUE(fs::exists(dir.path() / "Сказка" / "0001.mp3"));
    // The notifier is a process of its own, so its file is polled for. The shell creates the file
    // before the loop writes to it, hence the wait for the text too; «готова» in the title does
    // not match «Готово», so the wait lasts until the second line.
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(told) && readFile(told).find("Готово") != std::string::npos,
                             5000);
    const std::string lines = readFile(told);
    EXPECT_NE(lines.find("Аудиокнига готова\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Готово: 1 файл MP3"), std::string::npos) << lines;
}

TEST(WindowProgram, HelpIsPrintedWithoutAWindow) {
    const fs::path program = fs::path(cliPath()).parent_path() / "vocarta";
    if (!fs::exists(program)) GTEST_SKIP() << "the window program is not built";
    // No display at all: help must not need one.
    const RunResult r =
        runCommand({"env", "-u", "DISPLAY", "QT_QPA_PLATFORM=xcb", program.string(), "--help"});
    // With xcb forced and no display, starting a QApplication would abort the program. A zero exit
    // code therefore shows that the help was printed before that point.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Использование: vocarta [КНИГА]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--help"), std::string::npos) << r.out;
}

// «vocarta %f»: the book the file manager hands over is opened (and so remembered).
TEST(WindowProgram, TheBookGivenAsTheFirstArgumentIsOpened) {
    const fs::path program = fs::path(cliPath()).parent_path() / "vocarta";
    if (!fs::exists(program)) GTEST_SKIP() << "the window program is not built";
    TempDir t;
    writeCp1251Lines(t.file("kniga.txt"), {"Первая строка."});
    // Only the configuration folder is made here. The state folder, and the one inside it that is
    // read below, have to be created by the program.
    fs::create_directories(t.path() / "config");
    const RunResult r =
        runCommand({"env", "QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + t.file("config"),
                    "XDG_STATE_HOME=" + t.file("state"), program.string(), t.file("kniga.txt"),
                    "--screenshot-tab", "0", t.file("shot.png")},
                   t.str());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The window's own state, with the last book, is kept where Linux keeps state.
    const std::string remembered = readFile(t.file("state/vocarta/window.ini"));
    EXPECT_NE(remembered.find(t.file("kniga.txt")), std::string::npos) << remembered;
}

}  // namespace
}  // namespace vocarta::testing
