// The run's line in the window: its clock goes on while encoders work and nothing else
// changes, and the time left waits for the first accepted MP3.
#include <gtest/gtest.h>

#include <QStringList>

#include "conversion/voicing.h"
#include "support/fake_clock.h"
#include "window/library_tab.h"
#include "window/window_observer.h"
#include "window_test_support.h"

namespace vocarta::testing {
namespace {

class RecordingView : public window::RunView {
  public:
    void showStatus(const QString& text) override { lines << text; }
    void showLiveStatus(const QString& text) override { live = text; }
    void setPanelsVisible(bool) override {}
    void minimise() override {}
    QStringList lines;
    QString live;
};

TEST(WindowRunLine, ClockRunsWhileEncodersWorkAndTheEstimateWaitsForAnMp3) {
    qtApp();
    FakeClock clock;
    RecordingView view;
    window::LibraryTab library;
    window::WindowObserver o(view, library, clock);
    o.beginVoicing(QStringLiteral("Роман"));
    o.bookProgressMaximum(4);
    o.chunksDone(0, 0, 0);
    o.chunkNumber("0004");
    clock.advance(3);
    o.chunksDone(0, 4, 0);  // all spoken, the encoders still at work
    EXPECT_EQ(view.live, QStringLiteral("Фрагмент 4 из 4 · «Роман» · прошло 0:03"));
    o.status(conversion::kStatusEncoding);
    clock.advance(20);
    o.pump(true);  // nothing new but the time
    EXPECT_TRUE(view.live.endsWith(QStringLiteral(" · прошло 0:23"))) << view.live.toStdString();
    clock.advance(2);
    o.chunksDone(0, 4, 1);  // one MP3 in 25 s, three to go
    EXPECT_TRUE(view.live.endsWith(QStringLiteral(" · прошло 0:25, осталось ≈ 1:15")))
        << view.live.toStdString();
    clock.advance(0.5);
    o.pump(false);  // under a second since the line was written: left alone
    EXPECT_TRUE(view.live.endsWith(QStringLiteral(" · прошло 0:25, осталось ≈ 1:15")))
        << view.live.toStdString();
}

}  // namespace
}  // namespace vocarta::testing
