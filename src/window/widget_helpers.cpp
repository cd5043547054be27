/*
 * Builds the window's controls and formats values for them. The make functions return widgets
 * without a parent, so the caller owns each one until it is put into a layout or given a parent.
 * makePictureButton builds on makeButton, and makeValueSlider ties a slider to a label that
 * follows it. ElidedButton separates the room a button asks for from the length of its caption,
 * and askUser blocks until the question is answered.
 */
#include "window/widget_helpers.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QMessageBox>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>
#include <climits>

#include "text/human_units.h"

namespace vocarta::window {

// A negative count gives 0, and 3000000000 gives 2147483647 where a bare cast would not keep the
// value.
int clampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, INT_MAX));
}

QString clockText(double seconds) {
    return QString::fromStdString(text::clockTime(seconds));
}

// Acts only while the fallback theme is unset or hicolor, so another choice stands. Call it before
// makePictureButton, which looks its icon up once, when the button is built.
void ensureIconTheme() {
    if (QIcon::fallbackThemeName().isEmpty() ||
        QIcon::fallbackThemeName() == QStringLiteral("hicolor"))
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

QGroupBox* makeGroup(const char* name, const QString& title, const QString& toolTip) {
    auto* g = new QGroupBox(title);
    g->setObjectName(QString::fromUtf8(name));
    if (!toolTip.isEmpty()) g->setToolTip(toolTip);
    return g;
}

QPushButton* makeButton(const char* name, const QString& text, const QString& toolTip) {
    auto* b = new QPushButton(text);
    b->setObjectName(QString::fromUtf8(name));
    if (!toolTip.isEmpty()) b->setToolTip(toolTip);
    return b;
}

QPushButton* makePictureButton(const char* name, const char* iconName, const QString& fallback,
                               const QString& toolTip) {
    auto* b = makeButton(name, QString(), toolTip);
    const QIcon icon = QIcon::fromTheme(QString::fromLatin1(iconName));
    if (icon.isNull()) {
        b->setText(fallback);
    } else {
        b->setIcon(icon);
        b->setIconSize(QSize(24, 24));
    }
    return b;
}

QCheckBox* makeCheck(const char* name, const QString& text, bool checked, const QString& toolTip) {
    auto* c = new QCheckBox(text);
    c->setObjectName(QString::fromUtf8(name));
    c->setChecked(checked);
    if (!toolTip.isEmpty()) c->setToolTip(toolTip);
    return c;
}

QLabel* makeLabel(const char* name, const QString& text) {
    auto* l = new QLabel(text);
    l->setObjectName(QString::fromUtf8(name));
    // Otherwise Qt guesses the format, and a text that looks like HTML would be rendered as
    // markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QWidget* makeValueSlider(const char* name, conversion::IntRange range, int tickStep, int value,
                         QSlider** slider, const QString& unit, const QString& toolTip) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* s = new QSlider(Qt::Horizontal);
    s->setObjectName(QString::fromUtf8(name));
    s->setRange(range.min, range.max);
    s->setSingleStep(1);
    s->setPageStep(tickStep);
    s->setTickInterval(tickStep);
    s->setTickPosition(QSlider::TicksBelow);
    // Set before the connection below exists, so the label takes its first text from value
    // directly; value must lie within range for the two to agree.
    s->setValue(value);
    if (!toolTip.isEmpty()) s->setToolTip(toolTip);
    const auto withUnit = [unit](int v) {
        return unit.isEmpty() ? QString::number(v) : QStringLiteral("%1 %2").arg(v).arg(unit);
    };
    auto* shown = new QLabel(withUnit(value));
    shown->setObjectName(QString::fromUtf8(name) + QStringLiteral("Value"));
    // Room for the largest value from the start, so the slider does not change length when the
    // number goes from 90 to 100.
    shown->setMinimumWidth(QFontMetrics(shown->font()).horizontalAdvance(withUnit(range.max)));
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    shown->setBuddy(s);
    QObject::connect(s, &QSlider::valueChanged, shown,
                     [shown, withUnit](int v) { shown->setText(withUnit(v)); });
    row->addWidget(s, 1);
    row->addWidget(shown);
    *slider = s;
    return box;
}

QSize ElidedButton::sizeHint() const {
    // As wide as a short caption: the layout, not the caption, decides the width.
    QSize h = QPushButton::sizeHint();
    // A hint narrower than the sample caption plus 24 pixels is kept; a wider one is cut to that.
    h.setWidth(std::min(
        h.width(), fontMetrics().horizontalAdvance(QStringLiteral("Перекодировать файл")) + 24));
    return h;
}

QSize ElidedButton::minimumSizeHint() const {
    QSize h = QPushButton::minimumSizeHint();
    // Lets the layout squeeze the button down to 60 pixels however long its caption is.
    h.setWidth(std::min(h.width(), 60));
    return h;
}

void ElidedButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QRect room = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width() - 4);
    // Only the copy being drawn is shortened; text() stays whole, so a widened button shows more
    // of it at the next paint.
    opt.text = shown;
    p.drawControl(QStyle::CE_PushButton, opt);
}

bool askUser(QWidget* parent, const QString& question) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Vocarta"), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("Question"));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Нет"));
    box.setDefaultButton(QMessageBox::No);
    // Escape or closing the box also answers No, so only choosing Yes gives true.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace vocarta::window
