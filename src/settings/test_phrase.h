#pragma once
// The five texts of the test dialogue (narration, character, author, character,
// narration), with the current voices and paragraph pause, as cp1251 bytes for the engine.
#include <string>
#include <vector>

#include "conversion/job_parameters.h"

namespace vocarta::settings {

std::vector<std::string> testPhraseTexts(const conversion::JobParameters& p);

}  // namespace vocarta::settings
