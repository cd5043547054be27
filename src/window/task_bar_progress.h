#pragma once
// The run's progress on the program's task-bar button: the desktop's launcher entry signal
// (com.canonical.Unity.LauncherEntry "Update" on the session bus, which the dock and task
// bars of Linux desktops read), where the program is built with Qt's D-Bus module and a
// session bus answers; nothing otherwise. updated() tells the same to whoever listens.
//
// Usage (MainWindow):
//   auto* bar = new TaskBarProgress(this);
//   bar->show(0.25);   // a quarter of the book done
//   bar->hide();       // the run has ended
#include <QObject>

namespace vocarta::window {

class TaskBarProgress : public QObject {
    Q_OBJECT
  public:
    explicit TaskBarProgress(QObject* parent = nullptr);

    // `fraction` of the run done, 0..1; told again only when the whole percent changes.
    void show(double fraction);
    void hide();

  signals:
    void updated(double fraction, bool visible);

  private:
    void send(double fraction, bool visible);
    int m_percent = -1;  // last told; -1: hidden
};

}  // namespace vocarta::window
