#pragma once
// The conversion's observer made of the window's widgets: the status box, the chunk box,
// the two bars, the stop and continue buttons and the panels. While chunks are voiced, one
// line at the bottom of the status box tells where the run stands and is rewritten as it
// goes on, instead of a new line for every chunk.
#include <QString>
#include <cstdint>
#include <string>

#include "conversion/clock.h"
#include "conversion/conversion_observer.h"
#include "window/run_view.h"

namespace vocarta::window {

class LibraryTab;

class WindowObserver : public conversion::ConversionObserver {
  public:
    // The run's elapsed and remaining time are counted on `clock`.
    WindowObserver(RunView& view, LibraryTab& library, const conversion::Clock& clock)
        : m_view(view), m_library(library), m_clock(clock) {}

    // The chunk loop begins (the book's title for the run's line) and ends.
    void beginVoicing(const QString& title);
    void endVoicing() { m_voicing = false; }
    // A run is in progress (true) or over: the button that stops it without closing the
    // window is offered only during one.
    void setRunActive(bool active);

    void status(const std::string& text) override;
    void chunkNumber(const std::string& name) override;
    void bookProgressMaximum(std::int64_t max) override;
    void bookProgress(std::int64_t value) override;
    void chunkProgressMaximum(std::int64_t max) override;
    void chunkProgress(std::int64_t value) override;
    void stopButtonVisible(bool visible) override;
    void continueButtonVisible(bool visible) override;
    void panelsVisible(bool visible) override;
    void minimise() override;
    void warning(const std::string& text) override;
    void pump(bool waiting) override;

  private:
    void showRun();

    RunView& m_view;
    LibraryTab& m_library;
    const conversion::Clock& m_clock;
    bool m_voicing = false;
    bool m_runActive = false;
    QString m_title, m_phase;
    double m_start = 0;  // when the chunk loop began, on m_clock
    int m_total = 0, m_first = 0, m_current = 0, m_done = 0;
};

}  // namespace vocarta::window
