#pragma once
// Small builders for the window's controls: every control gets its designer name as its
// objectName so tests and the settings find it.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QString>
#include <cstdint>
#include <string>

#include "conversion/job_parameters.h"

namespace vocarta::window {

// UTF-8 from the core (messages, paths) as a QString.
inline QString q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// A 64-bit count as a widget's int, within 0..INT_MAX.
int clampToInt(std::int64_t v);

// "1:05:09", "4:07": a duration as a clock shows it, hours only when there are any.
QString clockText(double seconds);

// `w` with its designer name as objectName.
template <class W>
W* named(W* w, const char* name) {
    w->setObjectName(QString::fromUtf8(name));
    return w;
}

// Desktop sessions name their icon theme; elsewhere (a bare X server) fall back to
// Adwaita, which Debian installs with the desktop.
void ensureIconTheme();

QGroupBox* makeGroup(const char* name, const QString& title, const QString& toolTip = {});
QPushButton* makeButton(const char* name, const QString& text, const QString& toolTip = {});
// A button that shows a theme icon; `fallback` is its text when the theme has no such icon.
QPushButton* makePictureButton(const char* name, const char* iconName, const QString& fallback,
                               const QString& toolTip);
QCheckBox* makeCheck(const char* name, const QString& text, bool checked,
                     const QString& toolTip = {});
QLabel* makeLabel(const char* name, const QString& text);

// A push button whose caption, when longer than the room it has, is shortened in the middle
// instead of widening its column; the whole caption is its tooltip then.
class ElidedButton : public QPushButton {
  public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// Asks before an action that cannot be undone: a message box named "Question" with
// «Да» / «Нет», «Нет» the default. True for «Да».
bool askUser(QWidget* parent, const QString& question);

// A horizontal slider with whole steps and its current value shown beside it with its unit
// ("500 мс", a label named name + "Value"). Returns the widget holding both; the slider is in
// *slider.
QWidget* makeValueSlider(const char* name, conversion::IntRange range, int tickStep, int value,
                         QSlider** slider, const QString& unit, const QString& toolTip = {});

}  // namespace vocarta::window
