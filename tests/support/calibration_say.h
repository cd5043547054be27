#pragma once
// `vocarta-cli say` with the calibration cache in <dir>/cache and no sound server, as the
// calibration cache tests run it.
#include <string>

#include "support/test_support.h"

namespace vocarta::testing {

// Says `text` into <dir>/<wav>; the run's result.
inline RunResult sayWithCalibrationCache(const TempDir& dir, const std::string& wav,
                                         const std::string& text) {
    return runCommand({cliPath(), "say", "-o", dir.file(wav), text}, {},
                      {"XDG_CACHE_HOME=" + dir.file("cache"), "VOCARTA_NO_CALIBRATION_CACHE=",
                       "PULSE_SERVER=unix:/nonexistent/vocarta-test/native"});
}

}  // namespace vocarta::testing
