#pragma once
// FakeClock: a Clock that moves only when the test says so.
#include "conversion/clock.h"

namespace vocarta::testing {

class FakeClock : public conversion::Clock {
  public:
    double now() const override { return m_now; }
    void advance(double seconds) { m_now += seconds; }

  private:
    double m_now = 1000.0;  // any fixed moment; estimates count from where they start
};

}  // namespace vocarta::testing
