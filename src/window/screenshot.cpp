/*
 * Drives a live window through its own pickers, tabs and menu, and writes what it then shows as a
 * PNG. The four picture functions first resize and show the window, then act on it and let pending
 * events run, since layout and painting happen as events are handled. A picture of the window
 * alone is grabbed from the widget; where a menu or message box must appear too, a rectangle of
 * the screen is grabbed instead. The selections and settings made on the way stay in the window
 * afterwards.
 */
#include "window/screenshot.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include "window/library_tab.h"
#include "window/main_window.h"
#include "window/parameters_tab.h"
#include "window/picker.h"

namespace vocarta::window {

namespace {

// Let layouts settle and the window paint before it is grabbed.
void settle() {
    // Handling one event can post others, so the queue is drained ten times, over at least 200 ms
    // in all.
    for (int k = 0; k < 10; ++k) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
}

}  // namespace

bool saveTabScreenshot(MainWindow& w, int tab, const QString& file, const QString& book,
                       const QString& dictionary) {
    w.resize(800, 538);
    w.show();
    // Selecting a name does not count as a click, so the book is opened by a call of its own. A
    // name that is not listed is passed over and the picture is still taken.
    if (!book.isEmpty() && w.libraryPicker()->selectFile(book)) w.selectBook(book);
    if (!dictionary.isEmpty() && w.dictionaryPicker()->selectFile(dictionary)) w.loadDictionary();
    w.tabs()->setCurrentIndex(tab);
    // Let layouts settle and the window paint before it is grabbed.
    for (int k = 0; k < 10; ++k) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    return w.grab().save(file, "PNG");
}

bool saveRunScreenshots(MainWindow& w, const QString& working, const QString& done,
                        const QString& book) {
    w.resize(800, 538);
    w.show();
    w.workPicker()->setFolder(QDir::currentPath());
    w.encoderPicker()->setFolder(QStringLiteral("/usr/bin"));
    if (!w.encoderPicker()->selectFile(QStringLiteral("lame"))) return false;
    w.parametersTab()->chunkMinutesSlider->setValue(1);
    if (!w.libraryPicker()->selectFile(book)) return false;
    w.selectBook(book);
    w.tabs()->setCurrentIndex(0);
    bool workingSaved = false;
    // Once the second chunk is under way (its line drawn at the next event round), however
    // fast the chunks go by.
    QObject::connect(
        w.libraryTab()->currentChunkBox, &QLineEdit::textChanged, &w, [&](const QString& t) {
            if (t != QStringLiteral("0002")) return;
            QTimer::singleShot(0, &w, [&] { workingSaved = w.grab().save(working, "PNG"); });
        });
    w.startConversion();
    for (int k = 0; k < 10; ++k) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    // If the chunk box never showed "0002", workingSaved is still false and the second picture is
    // not written either.
    return workingSaved && w.grab().save(done, "PNG");
}

bool saveMenuScreenshot(MainWindow& w, const QString& file, const QString& recent) {
    w.resize(800, 538);
    w.show();
    if (!recent.isEmpty()) w.openBookFile(QFileInfo(recent).absoluteFilePath());
    settle();
    QMenu* menu = w.findChild<QMenu*>(QStringLiteral("menuFile"));
    if (!menu) return false;
    w.menuBar()->setActiveAction(menu->menuAction());
    settle();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !menu->isVisible()) return false;
    // Both rectangles are in screen coordinates: a frame at x 100, 800 wide, and a menu at x 90,
    // 200 wide, give x 90 and width 810.
    const QRect area = w.frameGeometry().united(menu->geometry());
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(file, "PNG");
}

bool saveFirstStartScreenshot(MainWindow& w, const QString& file) {
    w.resize(800, 538);
    w.show();
    settle();
    bool saved = false, asked = false;
    // A modal question holds up its caller, but timers still fire in its event loop, so the
    // picture is taken and the answer given from there.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || asked) return;
        // Set before settle(), which handles events and so can let this timer fire again inside
        // its own handler.
        asked = true;
        settle();
        // The box with the window behind it, as the user sees them.
        const QRect r = w.frameGeometry().united(box->frameGeometry());
        QScreen* screen = w.screen();
        saved =
            screen && screen->grabWindow(0, r.x(), r.y(), r.width(), r.height()).save(file, "PNG");
        // When the screen gives no picture, the box alone is drawn from its widget.
        if (!saved) saved = box->grab().save(file, "PNG");
        box->button(QMessageBox::No)->click();
    });
    poll.start();
    w.askForBooksFolder();
    return asked && saved;
}

}  // namespace vocarta::window
