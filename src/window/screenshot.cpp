#include "window/screenshot.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QTabWidget>
#include <QThread>
#include <QDebug>

#include "window/main_window.h"

namespace vocarta::window {

bool saveTabScreenshot(MainWindow& w, int tab, const QString& file) {
    w.resize(800, 538);
    w.show();
    w.tabs()->setCurrentIndex(tab);
    // Let layouts settle and the window paint before it is grabbed.
    for (int k = 0; k < 10; ++k) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    if (qEnvironmentVariableIsSet("VOCARTA_DEBUG_SIZES")) {
        for (int t = 0; t < 4; ++t) qWarning() << t << w.tabs()->widget(t)->minimumSizeHint();
        qWarning() << w.minimumSizeHint() << w.size();
    }
    return w.grab().save(file, "PNG");
}

}  // namespace vocarta::window
