#pragma once
// ConversionObserver: everything the window shows while a run goes on.
//
// The job calls these at the moments the window would repaint. The window implements it
// with widgets, the CLI with terminal output, tests with a recorder (tests/support).
// Texts are UTF-8. Progress values may exceed their maximum; displays clamp.
// pump() is "let the window handle pending events": the window passes its event
// processing (with a short sleep in polling waits), the CLI a progress printer.
#include <cstdint>
#include <string>

namespace vocarta::conversion {

struct ChunkLoopResult;

class ConversionObserver {
  public:
    virtual ~ConversionObserver() = default;
    virtual void status(const std::string& text) { (void)text; }       // statusBox
    virtual void chunkNumber(const std::string& name) { (void)name; }  // currentChunkBox
    virtual void bookProgressMaximum(std::int64_t max) { (void)max; }  // bookProgressBar
    virtual void bookProgress(std::int64_t value) { (void)value; }
    // Where the chunk loop stands, in chunks of the book: `before` were finished when the
    // run began, `spoken` have their speech behind them, `finished` their MP3 accepted or
    // given up (the book bar's value). At the start and whenever one of them grows.
    virtual void chunksDone(std::int64_t before, std::int64_t spoken, std::int64_t finished) {
        (void)before;
        (void)spoken;
        (void)finished;
    }
    virtual void chunkProgressMaximum(std::int64_t max) { (void)max; }  // chunkProgressBar
    virtual void chunkProgress(std::int64_t value) { (void)value; }
    virtual void stopButtonVisible(bool visible) { (void)visible; }      // finishButton
    virtual void continueButtonVisible(bool visible) { (void)visible; }  // continueButton
    // false = working layout (the ten panels hidden), true = panels back.
    virtual void panelsVisible(bool visible) { (void)visible; }
    virtual void minimise() {}
    // A problem with one item (a chunk that failed, a file that was missing): the run
    // goes on. Shown in the status box / on stderr.
    virtual void warning(const std::string& text) { (void)text; }
    // What a closer look shows and the run needs nobody to read: each encoder's command line,
    // each chunk's times. The command line shows it when asked (-v); the window does not.
    virtual void detail(const std::string& text) { (void)text; }
    // Let the window handle pending events. `waiting` is true inside a polling wait,
    // where the pump should sleep briefly instead of spinning.
    virtual void pump(bool waiting) { (void)waiting; }
    // The chunk loop ran to its end (not stopped): what it did. Comes before the closing
    // status and the closing warnings, which repeat it for the window's status box.
    virtual void finished(const ChunkLoopResult& result) { (void)result; }
};

}  // namespace vocarta::conversion
