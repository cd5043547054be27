#include "window/window_observer.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QThread>
#include <algorithm>

#include "conversion/voicing.h"
#include "window/library_tab.h"
#include "window/widget_helpers.h"

namespace vocarta::window {

namespace {

// A bar cannot run to 0, and the core may report values past the end.
void setBarMaximum(QProgressBar* bar, std::int64_t max) {
    bar->setMaximum(std::max(1, clampToInt(max)));
    if (bar->value() > bar->maximum()) bar->setValue(bar->maximum());
}

void setBarValue(QProgressBar* bar, std::int64_t value) {
    bar->setValue(std::min(clampToInt(value), bar->maximum()));
}

}  // namespace

void WindowObserver::beginVoicing(const QString& title) {
    m_voicing = true;
    m_title = title;
    m_start = m_clock.now();
    m_shown = m_start;
    m_total = m_current = 0;
    m_before = m_spoken = m_done = 0;
    m_phase.clear();
}

void WindowObserver::status(const std::string& text) {
    const QString t = q(text);
    if (m_voicing && (text == conversion::kStatusSpeaking || text == conversion::kStatusEncoding)) {
        m_phase = t;
        showRun();
        return;
    }
    m_view.showStatus(t);
}

void WindowObserver::chunkNumber(const std::string& name) {
    m_library.currentChunkBox->setText(q(name));
    m_library.currentChunkBox->repaint();
    if (!m_voicing || name.empty()) return;
    m_current = QString::fromStdString(name).toInt();
    showRun();
}

void WindowObserver::bookProgressMaximum(std::int64_t max) {
    setBarMaximum(m_library.bookProgressBar, max);
    if (m_voicing) m_total = clampToInt(max);
}

void WindowObserver::bookProgress(std::int64_t value) {
    setBarValue(m_library.bookProgressBar, value);
}

void WindowObserver::chunksDone(std::int64_t before, std::int64_t spoken, std::int64_t finished) {
    if (!m_voicing) return;
    const bool grew = spoken > m_spoken || finished > m_done;
    m_before = before;
    m_spoken = spoken;
    m_done = finished;
    if (grew) showRun();
}

void WindowObserver::chunkProgressMaximum(std::int64_t max) {
    setBarMaximum(m_library.chunkProgressBar, max);
}

void WindowObserver::chunkProgress(std::int64_t value) {
    setBarValue(m_library.chunkProgressBar, value);
}

void WindowObserver::stopButtonVisible(bool visible) {
    m_library.finishButton->setVisible(visible);
    m_library.cmdStopRun->setVisible(visible && m_runActive);
}

void WindowObserver::setRunActive(bool active) {
    m_runActive = active;
    m_library.cmdStopRun->setVisible(active && !m_library.finishButton->isHidden());
}

void WindowObserver::continueButtonVisible(bool visible) {
    m_library.continueButton->setVisible(visible);
}

void WindowObserver::panelsVisible(bool visible) {
    m_view.setPanelsVisible(visible);
}

void WindowObserver::minimise() {
    m_view.minimise();
}

void WindowObserver::warning(const std::string& text) {
    m_view.showStatus(q(text));
    if (m_voicing) showRun();  // the run's line stays the last one
}

void WindowObserver::pump(bool waiting) {
    // The clock goes on while encoders work and nothing else changes.
    if (m_voicing && m_clock.now() - m_shown >= 1.0) showRun();
    if (waiting) {
        // Inside a polling wait every handler may run (the stop button above all); a short
        // sleep keeps the wait from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    } else {
        // Text preparation only repaints; input waits until it is done.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

// «Фрагмент 3 из 12 · «Книга» · запись аудиофайла · прошло 0:45, осталось ≈ 2:15»
void WindowObserver::showRun() {
    QString line = QStringLiteral("Фрагмент %1 из %2").arg(std::max(m_current, 1)).arg(m_total);
    if (!m_title.isEmpty()) line += QStringLiteral(" · «%1»").arg(m_title);
    if (!m_phase.isEmpty()) line += QStringLiteral(" · ") + m_phase;
    m_shown = m_clock.now();
    const double elapsed = m_shown - m_start;
    line += QStringLiteral(" · прошло ") + clockText(elapsed);
    // The pace of both stages in this run (speech, and MP3s accepted), for what is to come.
    if (const auto left =
            conversion::remainingRunSeconds(elapsed, m_before, m_spoken, m_done, m_total))
        line += QStringLiteral(", осталось ≈ ") + clockText(*left);
    m_view.showLiveStatus(line);
}

}  // namespace vocarta::window
