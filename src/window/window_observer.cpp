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
    m_total = m_first = m_current = m_done = 0;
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
    m_library.Text17->setText(q(name));
    m_library.Text17->repaint();
    if (!m_voicing || name.empty()) return;
    m_current = QString::fromStdString(name).toInt();
    if (m_first == 0) m_first = m_current;
    showRun();
}

void WindowObserver::bookProgressMaximum(std::int64_t max) {
    setBarMaximum(m_library.ProgressBar1, max);
    if (m_voicing) m_total = clampToInt(max);
}

void WindowObserver::bookProgress(std::int64_t value) {
    setBarValue(m_library.ProgressBar1, value);
    if (m_voicing && value > 0) {
        m_done = clampToInt(value);
        showRun();
    }
}

void WindowObserver::chunkProgressMaximum(std::int64_t max) {
    setBarMaximum(m_library.ProgressBar2, max);
}

void WindowObserver::chunkProgress(std::int64_t value) {
    setBarValue(m_library.ProgressBar2, value);
}

void WindowObserver::stopButtonVisible(bool visible) {
    m_library.Command10->setVisible(visible);
    m_library.cmdStopRun->setVisible(visible && m_runActive);
}

void WindowObserver::setRunActive(bool active) {
    m_runActive = active;
    m_library.cmdStopRun->setVisible(active && !m_library.Command10->isHidden());
}

void WindowObserver::continueButtonVisible(bool visible) {
    m_library.Command21->setVisible(visible);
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
    const double elapsed = m_clock.now() - m_start;
    line += QStringLiteral(" · прошло ") + clockText(elapsed);
    // The pace of the chunks finished in this run, for those still to come.
    if (const auto left = conversion::remainingSeconds(elapsed, m_first, m_done, m_total);
        left && m_total >= m_done)
        line += QStringLiteral(", осталось ≈ ") + clockText(*left);
    m_view.showLiveStatus(line);
}

}  // namespace vocarta::window
