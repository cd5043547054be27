#include "window/screenshot.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QTabWidget>
#include <QThread>

#include "window/main_window.h"
#include "window/picker.h"

namespace vocarta::window {

bool saveTabScreenshot(MainWindow& w, int tab, const QString& file, const QString& book,
                       const QString& dictionary) {
    w.resize(800, 538);
    w.show();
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

}  // namespace vocarta::window
