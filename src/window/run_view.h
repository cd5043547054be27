#pragma once
// RunView: what the run's observer needs of the window around it beyond the library tab's
// widgets -- the status box and the panels. MainWindow is one; a test may bring its own.
#include <QString>

namespace vocarta::window {

class RunView {
  public:
    virtual ~RunView() = default;
    // A line in the status box.
    virtual void showStatus(const QString& text) = 0;
    // The run's own line at the bottom of the status box: each call rewrites it until
    // another line is shown.
    virtual void showLiveStatus(const QString& text) = 0;
    // The panels a run hides (false) and gives back (true).
    virtual void setPanelsVisible(bool visible) = 0;
    // "Сворачивать при работе": the window goes out of the way.
    virtual void minimise() = 0;
};

}  // namespace vocarta::window
