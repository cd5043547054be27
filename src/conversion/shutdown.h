#pragma once
// Shutdown: asks the system to power off at the end of a run. The real one lives in the
// platform layer (SystemShutdown); tests always inject a fake.
#include <string>

namespace vocarta::conversion {

class Shutdown {
  public:
    virtual ~Shutdown() = default;
    // Returns false (with a message in `why`) when the request was refused or failed.
    virtual bool request(std::string& why) = 0;
};

}  // namespace vocarta::conversion
