/*
 * Shows one pair of overlapping dictionary entries, turns button clicks into a single `answered`
 * signal, and can hold its caller in a timed wait until an answer or a timeout comes. The caller
 * shows a pair, sets the place and calls `wait`, which runs a nested event loop so that the
 * buttons keep working. A wait ends when `m_waitInterval` becomes zero or `m_quitting` is set, and
 * the loop is then told to quit. During the wait, focus changes, typing and a periodic tick all go
 * through `updateWait`, which stops or restarts the timer and redraws the countdown.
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

// Entries are held as CP1251 bytes, so they go through UTF-8 to become a QString. `showPair` and
// `holdsTheWait` must use this same conversion, or an untouched box would look edited.
QString qcp(std::string_view cp1251) {
    return q(text::cp1251ToUtf8(cp1251));
}

// The edit has no parent yet; adding it to the frame's grid layout gives it one, and with it an
// owner.
QLineEdit* makeEdit(const char* name) {
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromUtf8(name));
    return e;
}

}  // namespace

OverlapFrame::OverlapFrame(QWidget* parent)
    : QGroupBox(QStringLiteral("анализ наложений словаря"), parent) {
    setObjectName(QStringLiteral("overlapFrame"));
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* f = new QGridLayout(this);
    f->setContentsMargins(6, 2, 6, 4);
    f->setVerticalSpacing(2);
    firstEntryLabel = makeLabel("firstEntryLabel", QStringLiteral("запись блока  "));
    // The block names stand in plain read-only boxes.
    auto blockNameBox = [](const char* name) {
        QLineEdit* e = makeEdit(name);
        e->setFrame(false);
        e->setReadOnly(true);
        return e;
    };
    firstBlockBox = blockNameBox("firstBlockBox");
    firstEntryBox = makeEdit("firstEntryBox");
    firstEntryBox->setFont(mono);
    secondEntryLabel = makeLabel("secondEntryLabel", QStringLiteral("перекрывается записью блока"));
    secondBlockBox = blockNameBox("secondBlockBox");
    secondEntryBox = makeEdit("secondEntryBox");
    secondEntryBox->setFont(mono);
    deleteFirstButton = makePictureButton("deleteFirstButton", "edit-delete", QStringLiteral("✕"),
                                          QStringLiteral("Удалить запись!"));
    saveFirstButton = makePictureButton("saveFirstButton", "document-save", QStringLiteral("✓"),
                                        QStringLiteral("Занести исправления в словарь"));
    deleteSecondButton = makePictureButton("deleteSecondButton", "edit-delete", QStringLiteral("✕"),
                                           QStringLiteral("Удалить запись!"));
    saveSecondButton = makePictureButton("saveSecondButton", "document-save", QStringLiteral("✓"),
                                         QStringLiteral("Занести исправления в словарь"));
    skipPairButton = makeButton("skipPairButton", QStringLiteral("пропустить"));
    skipBlockButton = makePictureButton("skipBlockButton", "media-skip-forward",
                                        QStringLiteral("»"), QStringLiteral("пропустить блок"));
    // Two lines: the entry of block X ... is overlapped by the entry of block Y ..., each with
    // its delete and correct buttons; low enough to fit under the rows at the design size.
    int nameWidth = 0;
    // The widest of all block names, both ends of the range included, sets one fixed width for the
    // two boxes, so the columns stay put from pair to pair.
    for (int b = vd::kFirstBlock; b <= vd::kLastBlock; ++b)
        nameWidth = std::max(nameWidth,
                             firstBlockBox->fontMetrics().horizontalAdvance(q(vd::blockName(b))));
    for (QLineEdit* e : {firstBlockBox, secondBlockBox}) e->setFixedWidth(nameWidth + 12);
    f->addWidget(firstEntryLabel, 0, 0);
    f->addWidget(firstBlockBox, 0, 1);
    f->addWidget(firstEntryBox, 0, 2);
    f->addWidget(deleteFirstButton, 0, 3);
    f->addWidget(saveFirstButton, 0, 4);
    f->addWidget(skipBlockButton, 0, 5);
    f->addWidget(secondEntryLabel, 1, 0);
    f->addWidget(secondBlockBox, 1, 1);
    f->addWidget(secondEntryBox, 1, 2);
    f->addWidget(deleteSecondButton, 1, 3);
    f->addWidget(saveSecondButton, 1, 4);
    f->addWidget(skipPairButton, 1, 5);
    // Where the check stands, the wait's countdown, and the way out of the check.
    Countdown = makeLabel("Countdown", QString());
    StopCheck = makeButton("StopCheck", QStringLiteral("закончить проверку"),
                           QStringLiteral("Прекратить комплексную проверку"));
    // Stays disabled until `setCheckRunning(true)`, since there is nothing to stop before a check
    // runs.
    StopCheck->setEnabled(false);
    f->addWidget(Countdown, 2, 0, 1, 3);
    f->addWidget(StopCheck, 2, 3, 1, 3);
    f->setColumnStretch(2, 1);

    // Deleting cannot be undone: it is asked about first.
    connect(deleteFirstButton, &QPushButton::clicked, this, [this] {
        if (confirmDelete(firstEntryBox)) emit answered(vd::OverlapAnswer::DeleteFirst);
    });
    connect(deleteSecondButton, &QPushButton::clicked, this, [this] {
        if (confirmDelete(secondEntryBox)) emit answered(vd::OverlapAnswer::DeleteSecond);
    });
    // These four answers go out at once, without the question that precedes a deletion.
    const std::pair<QPushButton*, vd::OverlapAnswer> plain[] = {
        {saveFirstButton, vd::OverlapAnswer::ReplaceFirst},
        {saveSecondButton, vd::OverlapAnswer::ReplaceSecond},
        {skipPairButton, vd::OverlapAnswer::Skip},
        {skipBlockButton, vd::OverlapAnswer::SkipBlock}};
    // The init capture copies the answer into the lambda, because the loop's binding is gone by
    // the time the button is clicked.
    for (auto [button, answer] : plain)
        connect(button, &QPushButton::clicked, this, [this, a = answer] { emit answered(a); });
    connect(StopCheck, &QPushButton::clicked, this, &OverlapFrame::stopRequested);
    // Enter in an entry box takes its correction; Escape (keyPressEvent) skips the pair.
    connect(firstEntryBox, &QLineEdit::returnPressed, saveFirstButton, &QPushButton::click);
    connect(secondEntryBox, &QLineEdit::returnPressed, saveSecondButton, &QPushButton::click);
    // Typing a correction, or just standing in an entry box, holds the wait.
    for (QLineEdit* e : {firstEntryBox, secondEntryBox})
        connect(e, &QLineEdit::textEdited, this, [this] { updateWait(); });
    // The application-wide signal is used because focus may move to or from any widget; each
    // change is judged anew by `holdsTheWait`.
    connect(qApp, &QApplication::focusChanged, this, [this] { updateWait(); });

    waitTimer = new QTimer(this);
    waitTimer->setObjectName(QStringLiteral("waitTimer"));
    waitTimer->setSingleShot(true);
    connect(waitTimer, &QTimer::timeout, this, [this] {
        // Zeroed before the loop quits, so `wait` takes this for an ordinary end and not for the
        // application quitting.
        m_waitInterval = 0;
        if (m_waitLoop) m_waitLoop->quit();
    });
    // Runs only during a wait and redraws the countdown four times a second, often enough for the
    // seconds to change on time.
    m_tick = new QTimer(this);
    m_tick->setInterval(250);
    connect(m_tick, &QTimer::timeout, this, [this] { updateWait(); });
    hide();
}

OverlapFrame::~OverlapFrame() {
    setQuitting();
}

void OverlapFrame::showPair(const vd::Overlap& ov) {
    // The stored pair is what `holdsTheWait` later compares the boxes with. Filling the boxes by
    // `setText` does not emit `textEdited`, so showing a pair is not taken for typing.
    m_shown = ov;
    // Long rules show from their start; the whole text is in the tooltip.
    for (auto [box, entry] :
         {std::pair{firstEntryBox, &ov.firstEntry}, {secondEntryBox, &ov.secondEntry}}) {
        box->setText(qcp(*entry));
        box->setCursorPosition(0);
        box->setToolTip(box->text());
    }
    firstBlockBox->setText(q(vd::blockName(ov.firstBlock)));
    secondBlockBox->setText(q(vd::blockName(ov.secondBlock)));
    show();
}

void OverlapFrame::setPlace(int shown, long long left, long long firstEntries) {
    m_shownCount = shown;
    m_left = left;
    m_firstEntries = firstEntries;
    showCountdown();
}

// Escape, not taken by the focused control (an entry box, a button), comes up here.
void OverlapFrame::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Going through the button gives Escape the same path as a click, ending in `answered`
        // with Skip.
        skipPairButton->click();
        return;
    }
    QGroupBox::keyPressEvent(event);
}

bool OverlapFrame::confirmDelete(QLineEdit* entry) {
    // The flag must be set before `updateWait`, which then stops the timer so that the wait can't
    // run out while the question is open. Clearing it and updating again restarts the full
    // interval, unless focus or an edited text still holds the wait.
    m_asking = true;
    updateWait();
    const bool yes = askUser(
        this, QStringLiteral("Удалить запись «%1» из словаря?").arg(entry->text().trimmed()));
    m_asking = false;
    updateWait();
    return yes;
}

// Besides an open question and focus, a text that differs from the shown entry holds the wait even
// after focus has left the box. Putting the original text back releases it. After `forget` there
// is no pair to compare with, so the texts no longer count.
bool OverlapFrame::holdsTheWait() const {
    if (m_asking || firstEntryBox->hasFocus() || secondEntryBox->hasFocus()) return true;
    return m_shown && (firstEntryBox->text() != qcp(m_shown->firstEntry) ||
                       secondEntryBox->text() != qcp(m_shown->secondEntry));
}

// Acts on changes of state only: the timer stops on entering a hold and starts with the full
// interval on leaving it. With a 10 second wait held after 7 seconds, the user gets 10 seconds
// again, not 3. Repeated calls in the same state just redraw the label.
void OverlapFrame::updateWait() {
    if (!waiting()) return;
    if (holdsTheWait()) {
        if (!m_held) waitTimer->stop();
        m_held = true;
    } else if (m_held) {
        m_held = false;
        waitTimer->start(m_waitInterval);
    }
    showCountdown();
}

void OverlapFrame::showCountdown() {
    // At least 1, because `std::clamp` needs a lower bound no greater than the upper one.
    const long long n = std::max<long long>(m_firstEntries, 1);
    // The countdown is turned into a position: of 100 entries, 100 left gives 1 and 40 left gives
    // 61. With 0 left the sum is 101, which the clamp brings back to 100.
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
                        .arg((std::max(waitTimer->remainingTime(), 0) + 999) / 1000);
    }
    Countdown->setText(text);
}

void OverlapFrame::wait(double seconds) {
    if (seconds <= 0) return endWait();
    if (m_waitLoop || m_quitting) return;  // one wait at a time; the scan is the only caller
    // Fractions of a millisecond are dropped: 2.5 seconds become 2500. A result of 0 means no
    // wait, and the loop below is skipped.
    m_waitInterval = static_cast<int>(seconds * 1000);
    m_held = false;
    waitTimer->start(m_waitInterval);
    m_tick->start();
    // An entry box may already have focus, in which case the timer just started is stopped at
    // once.
    updateWait();
    QEventLoop loop;
    m_waitLoop = &loop;
    while (m_waitInterval > 0 && !m_quitting) {
        loop.exec();
        // Left without endWait() or the timer: the application is quitting.
        if (m_waitInterval > 0) m_quitting = true;
    }
    // The loop lives on this function's stack, so the pointer must be cleared before returning.
    m_waitLoop = nullptr;
    waitTimer->stop();
    m_tick->stop();
    m_held = false;
}

void OverlapFrame::endWait() {
    // The interval goes to zero before the loop quits, which is how `wait` tells an answer from
    // the application quitting. Without a running wait this changes nothing visible.
    m_waitInterval = 0;
    waitTimer->stop();
    if (m_waitLoop) m_waitLoop->quit();
}

void OverlapFrame::setQuitting() {
    // Nothing clears this flag, so later calls of `wait` with a positive time return at once.
    m_quitting = true;
    if (m_waitLoop) m_waitLoop->quit();
}

}  // namespace vocarta::window
