#pragma once
// The overlap frame of the complex check ("анализ наложений словаря", overlapFrame): the pair
// shown, its answer buttons, where the check stands, and the timed wait for the answer. The
// wait is held while an answer is typed into an entry box, stands in one, or is asked about;
// when that ends it starts afresh. The dictionary tab runs the scan and applies the answers.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <optional>

#include "dictionary/overlap_scan.h"

class QEventLoop;

namespace vocarta::window {

class OverlapFrame : public QGroupBox {
    Q_OBJECT
  public:
    explicit OverlapFrame(QWidget* parent = nullptr);
    ~OverlapFrame() override;

    // Shows the pair (long rules from their start) and keeps it as the one answered.
    void showPair(const dictionary::Overlap& ov);
    const std::optional<dictionary::Overlap>& shown() const { return m_shown; }
    void forget() { m_shown.reset(); }

    // Where the check stands: pairs shown so far, the scan's countdown, the first entries.
    void setPlace(int shown, long long left, long long firstEntries);
    void clearPlace() { Countdown->clear(); }
    void setCheckRunning(bool running) { StopCheck->setEnabled(running); }

    // The timed wait: returns when `seconds` have passed (held time not counted) or
    // endWait() was called (the answers do). Runs the window's events meanwhile.
    void wait(double seconds);
    void endWait();
    bool waiting() const { return m_waitInterval > 0; }
    // The application quits: a wait ends and none begins.
    void setQuitting();
    bool quitting() const { return m_quitting; }

    QLabel* firstEntryLabel;
    QLineEdit* firstBlockBox;
    QLineEdit* firstEntryBox;
    QLabel* secondEntryLabel;
    QLineEdit* secondBlockBox;
    QLineEdit* secondEntryBox;
    QPushButton* deleteSecondButton;
    QPushButton* deleteFirstButton;
    QPushButton* saveFirstButton;
    QPushButton* skipPairButton;
    QPushButton* saveSecondButton;
    QPushButton* skipBlockButton;
    QLabel* Countdown;       // where the check stands and how long the wait is left
    QPushButton* StopCheck;  // leaves the complex check
    QTimer* waitTimer;

  signals:
    void answered(dictionary::OverlapAnswer a);
    void stopRequested();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool confirmDelete(QLineEdit* entry);
    bool holdsTheWait() const;
    void updateWait();
    void showCountdown();

    std::optional<dictionary::Overlap> m_shown;
    int m_waitInterval = 0;  // waitTimer's interval while waiting, in milliseconds
    QEventLoop* m_waitLoop = nullptr;
    QTimer* m_tick = nullptr;
    bool m_held = false;
    bool m_asking = false;
    bool m_quitting = false;
    int m_shownCount = 0;
    long long m_left = 0;
    long long m_firstEntries = 0;
};

}  // namespace vocarta::window
