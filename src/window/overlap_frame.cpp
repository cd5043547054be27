/*
 * Puts one pair of overlapping dictionary entries before the user and turns the buttons, Enter and
 * Escape into a single answered() signal. wait() blocks its caller in a nested event loop, so the
 * window stays live until Timer1 fires, endWait() is called or the application quits. A positive
 * m_waitInterval marks a wait in progress, and setting it to zero marks an ordinary end. Edits,
 * focus changes, the delete question and a quarter-second tick go through updateWait(), which
 * stops or restarts Timer1. The frame changes no dictionary itself: it reports the answer, and the
 * receiver acts on it.
 */
#include "window/overlap_frame.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <algorithm>

#include "text/cp1251.h"
#include "window/widget_helpers.h"

namespace vocarta::window {

namespace vd = vocarta::dictionary;

namespace {

// Entries come as CP1251 bytes. showPair() and holdsTheWait() both convert through here, so an
// untouched box compares equal to its entry.
QString qcp(std::string_view cp1251) {
    return q(text::cp1251ToUtf8(cp1251));
}

// The box is made without a parent; adding it to the frame's grid later hands it over to the
// frame, which then deletes it.
QLineEdit* makeEdit(const char* name) {
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromUtf8(name));
    return e;
}

}  // namespace

OverlapFrame::OverlapFrame(QWidget* parent)
    : QGroupBox(QStringLiteral("анализ наложений словаря"), parent) {
    setObjectName(QStringLiteral("Frame17"));
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* f = new QGridLayout(this);
    f->setContentsMargins(6, 2, 6, 4);
    f->setVerticalSpacing(2);
    Label12 = makeLabel("Label12", QStringLiteral("запись блока  "));
    // The block names stand in plain read-only boxes.
    auto blockNameBox = [](const char* name) {
        QLineEdit* e = makeEdit(name);
        e->setFrame(false);
        e->setReadOnly(true);
        return e;
    };
    Text22 = blockNameBox("Text22");
    Text19 = makeEdit("Text19");
    Text19->setFont(mono);
    Label13 = makeLabel("Label13", QStringLiteral("перекрывается записью блока"));
    Text23 = blockNameBox("Text23");
    Text20 = makeEdit("Text20");
    Text20->setFont(mono);
    Command36 = makePictureButton("Command36", "edit-delete", QStringLiteral("✕"),
                                  QStringLiteral("Удалить запись!"));
    Command37 = makePictureButton("Command37", "document-save", QStringLiteral("✓"),
                                  QStringLiteral("Занести исправления в словарь"));
    Command35 = makePictureButton("Command35", "edit-delete", QStringLiteral("✕"),
                                  QStringLiteral("Удалить запись!"));
    Command39 = makePictureButton("Command39", "document-save", QStringLiteral("✓"),
                                  QStringLiteral("Занести исправления в словарь"));
    Command38 = makeButton("Command38", QStringLiteral("пропустить"));
    Command40 = makePictureButton("Command40", "media-skip-forward", QStringLiteral("»"),
                                  QStringLiteral("пропустить блок"));
    // Two lines: the entry of block X ... is overlapped by the entry of block Y ..., each with
    // its delete and correct buttons; low enough to fit under the rows at the design size.
    int nameWidth = 0;
    // Both name boxes get the width of the longest block name, so the columns do not shift from
    // one pair to the next. The range includes kLastBlock.
    for (int b = vd::kFirstBlock; b <= vd::kLastBlock; ++b)
        nameWidth =
            std::max(nameWidth, Text22->fontMetrics().horizontalAdvance(q(vd::blockName(b))));
    for (QLineEdit* e : {Text22, Text23}) e->setFixedWidth(nameWidth + 12);
    f->addWidget(Label12, 0, 0);
    f->addWidget(Text22, 0, 1);
    f->addWidget(Text19, 0, 2);
    f->addWidget(Command36, 0, 3);
    f->addWidget(Command37, 0, 4);
    f->addWidget(Command40, 0, 5);
    f->addWidget(Label13, 1, 0);
    f->addWidget(Text23, 1, 1);
    f->addWidget(Text20, 1, 2);
    f->addWidget(Command35, 1, 3);
    f->addWidget(Command39, 1, 4);
    f->addWidget(Command38, 1, 5);
    // Where the check stands, the wait's countdown, and the way out of the check.
    Countdown = makeLabel("Countdown", QString());
    StopCheck = makeButton("StopCheck", QStringLiteral("закончить проверку"),
                           QStringLiteral("Прекратить комплексную проверку"));
    // There is no check to leave yet; setCheckRunning() enables the button.
    StopCheck->setEnabled(false);
    f->addWidget(Countdown, 2, 0, 1, 3);
    f->addWidget(StopCheck, 2, 3, 1, 3);
    f->setColumnStretch(2, 1);

    // Deleting cannot be undone: it is asked about first.
    connect(Command36, &QPushButton::clicked, this, [this] {
        if (confirmDelete(Text19)) emit answered(vd::OverlapAnswer::DeleteFirst);
    });
    connect(Command35, &QPushButton::clicked, this, [this] {
        if (confirmDelete(Text20)) emit answered(vd::OverlapAnswer::DeleteSecond);
    });
    const std::pair<QPushButton*, vd::OverlapAnswer> plain[] = {
        {Command37, vd::OverlapAnswer::ReplaceFirst},
        {Command39, vd::OverlapAnswer::ReplaceSecond},
        {Command38, vd::OverlapAnswer::Skip},
        {Command40, vd::OverlapAnswer::SkipBlock}};
    // The answer is copied into each lambda because the array is gone once the constructor
    // returns, while the connections live on.
    for (auto [button, answer] : plain)
        connect(button, &QPushButton::clicked, this, [this, a = answer] { emit answered(a); });
    connect(StopCheck, &QPushButton::clicked, this, &OverlapFrame::stopRequested);
    // Enter in an entry box takes its correction; Escape (keyPressEvent) skips the pair.
    connect(Text19, &QLineEdit::returnPressed, Command37, &QPushButton::click);
    connect(Text20, &QLineEdit::returnPressed, Command39, &QPushButton::click);
    // Typing a correction, or just standing in an entry box, holds the wait.
    for (QLineEdit* e : {Text19, Text20})
        connect(e, &QLineEdit::textEdited, this, [this] { updateWait(); });
    // This signal is application-wide, so it reports both entering and leaving an entry box. With
    // the frame as context, the connection goes when the frame does.
    connect(qApp, &QApplication::focusChanged, this, [this] { updateWait(); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    // The interval is zeroed before the loop is told to quit, because wait() takes a loop that
    // ended with a positive interval as the application quitting.
    connect(Timer1, &QTimer::timeout, this, [this] {
        m_waitInterval = 0;
        if (m_waitLoop) m_waitLoop->quit();
    });
    // The tick redraws the seconds left and looks again at whether the wait is to be held. It runs
    // while wait() does.
    m_tick = new QTimer(this);
    m_tick->setInterval(250);
    connect(m_tick, &QTimer::timeout, this, [this] { updateWait(); });
    // Hidden explicitly, so showing the parent does not bring up an empty frame; showPair() makes
    // it visible.
    hide();
}

OverlapFrame::~OverlapFrame() {
    setQuitting();
}

// The pair is stored before the boxes are filled, since holdsTheWait() compares them with it.
// setText() does not emit textEdited, so filling them does not count as a correction.
void OverlapFrame::showPair(const vd::Overlap& ov) {
    m_shown = ov;
    // Long rules show from their start; the whole text is in the tooltip.
    for (auto [box, entry] : {std::pair{Text19, &ov.firstEntry}, {Text20, &ov.secondEntry}}) {
        box->setText(qcp(*entry));
        box->setCursorPosition(0);
        box->setToolTip(box->text());
    }
    Text22->setText(q(vd::blockName(ov.firstBlock)));
    Text23->setText(q(vd::blockName(ov.secondBlock)));
    show();
}

// The three numbers are kept because the tick rebuilds the whole line during a wait, long after
// this call.
void OverlapFrame::setPlace(int shown, long long left, long long firstEntries) {
    m_shownCount = shown;
    m_left = left;
    m_firstEntries = firstEntries;
    showCountdown();
}

// Escape, not taken by the focused control (an entry box, a button), comes up here.
void OverlapFrame::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Going through the button gives Escape the same path as a click on it.
        Command38->click();
        return;
    }
    QGroupBox::keyPressEvent(event);
}

// m_asking holds the wait while the question is open, so time cannot run out under it. It is
// cleared before the second updateWait(), which can then restart the timer.
bool OverlapFrame::confirmDelete(QLineEdit* entry) {
    m_asking = true;
    updateWait();
    const bool yes = askUser(
        this, QStringLiteral("Удалить запись «%1» из словаря?").arg(entry->text().trimmed()));
    m_asking = false;
    updateWait();
    return yes;
}

// An altered text holds the wait even after focus has left the box; putting the original text back
// releases it. With no pair stored, focus or an open question alone decides.
bool OverlapFrame::holdsTheWait() const {
    if (m_asking || Text19->hasFocus() || Text20->hasFocus()) return true;
    return m_shown && (Text19->text() != qcp(m_shown->firstEntry) ||
                       Text20->text() != qcp(m_shown->secondEntry));
}

// A release restarts the full interval, not the remainder: a 10-second wait held with 3 seconds
// left runs 10 seconds again. Timer1 is touched just when the held state changes, so ordinary
// ticks do not prolong the wait.
void OverlapFrame::updateWait() {
    if (!waiting()) return;
    if (holdsTheWait()) {
        if (!m_held) Timer1->stop();
        m_held = true;
    } else if (m_held) {
        m_held = false;
        Timer1->start(m_waitInterval);
    }
    showCountdown();
}

void OverlapFrame::showCountdown() {
    // The lower bound of 1 keeps the clamp's limits in order when there are no entries. With 200
    // first entries and 150 left the position is 51; with 0 left, 201 is cut to 200.
    const long long n = std::max<long long>(m_firstEntries, 1);
    const long long k = std::clamp<long long>(m_firstEntries - m_left + 1, 1, n);
    QString text = QStringLiteral("наложение %1 · запись %2 из %3")
                       .arg(m_shownCount)
                       .arg(k)
                       .arg(m_firstEntries);
    if (waiting()) {
        if (m_held)
            text += QStringLiteral(" · ожидание остановлено на время правки");
        else
            text += QStringLiteral(" · ответ ждём ещё %1 с")
                        .arg((std::max(Timer1->remainingTime(), 0) + 999) / 1000);
    }
    Countdown->setText(text);
}

void OverlapFrame::wait(double seconds) {
    // Zero or less means no waiting, and it also releases a wait already running.
    if (seconds <= 0) return endWait();
    if (m_waitLoop || m_quitting) return;  // one wait at a time; the scan is the only caller
    // The fraction of a millisecond is dropped, so 0.0004 seconds becomes 0 and the loop below is
    // not entered.
    m_waitInterval = static_cast<int>(seconds * 1000);
    m_held = false;
    Timer1->start(m_waitInterval);
    m_tick->start();
    // If the focus is already in an entry box, this stops the timer just started.
    updateWait();
    QEventLoop loop;
    m_waitLoop = &loop;
    while (m_waitInterval > 0 && !m_quitting) {
        loop.exec();
        // Left without endWait() or the timer: the application is quitting.
        if (m_waitInterval > 0) m_quitting = true;
    }
    // The loop is a local object, so the pointer is cleared before it goes; a later endWait() then
    // finds nothing to quit.
    m_waitLoop = nullptr;
    Timer1->stop();
    m_tick->stop();
    m_held = false;
}

void OverlapFrame::endWait() {
    m_waitInterval = 0;
    Timer1->stop();
    if (m_waitLoop) m_waitLoop->quit();
}

// The interval is left as it is; the flag alone ends the loop in wait() and turns away later calls
// with a positive time.
void OverlapFrame::setQuitting() {
    m_quitting = true;
    if (m_waitLoop) m_waitLoop->quit();
}

}  // namespace vocarta::window
