#pragma once
// Pictures of the window for the documentation: one tab at the design size.
#include <QString>

namespace vocarta::window {

class MainWindow;

// Shows tab `tab` (0 "Библиотека" .. 3 "Словарь") at 800 x 538 and saves the window's
// picture as PNG to `file`. False when the file could not be written.
bool saveTabScreenshot(MainWindow& w, int tab, const QString& file);

}  // namespace vocarta::window
