#pragma once
// Pictures of the window for the documentation: one tab at the design size.
#include <QString>

namespace vocarta::window {

class MainWindow;

// Shows tab `tab` (0 "Библиотека" .. 3 "Словарь") at 800 x 538 and saves the window's
// picture as PNG to `file`. With `book` that file of the library folder is clicked first, so
// the library tab shows its preview; with `dictionary` that file of the dictionary folder is
// loaded. False when the picture could not be written.
bool saveTabScreenshot(MainWindow& w, int tab, const QString& file, const QString& book = {},
                       const QString& dictionary = {});

}  // namespace vocarta::window
