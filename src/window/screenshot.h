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

// Converts `book` of the current folder (one-minute chunks, lame from /usr/bin, the working
// folder the current one) and saves two pictures of "Библиотека": `working` while the
// second chunk is voiced, `done` with the end-of-run message. False when either could not be
// written or the run did not get that far.
bool saveRunScreenshots(MainWindow& w, const QString& working, const QString& done,
                        const QString& book);

// Shows the window at 800 x 538 with its «Файл» menu open and saves the screen around both
// (the menu is a window of its own) as PNG to `file`. With `recent` that book is opened first,
// so the menu lists it among the recent books. False when the picture could not be written.
bool saveMenuScreenshot(MainWindow& w, const QString& file, const QString& recent = {});

// Shows the window and saves the picture of its first start's question (where audiobooks go)
// as PNG to `file`, then answers it «Нет». False when no question was asked (settings exist)
// or the picture could not be written.
bool saveFirstStartScreenshot(MainWindow& w, const QString& file);

}  // namespace vocarta::window
