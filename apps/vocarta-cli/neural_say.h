#pragma once
// `say --voice piper:NAME`: a text spoken by a neural voice into a WAV file.
#include <optional>
#include <ostream>
#include <string>

#include "args.h"

namespace vocarta::cli {

// Speaks the cp1251 `text` (tags, stress marks; already through the dictionaries) with the
// neural voice `name` into the WAV `wavPath` (none: only with --phonemes). Throws vocarta::Error
// for a missing voice, runtime or a bad model, before anything is written.
int sayWithNeuralVoice(const Args& args, const std::string& name, const std::string& text,
                       const std::optional<std::string>& wavPath, std::ostream& out,
                       std::ostream& err);

}  // namespace vocarta::cli
