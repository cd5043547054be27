#pragma once
// The canonical decomposition (Unicode NFD) of the Latin letters with diacritics, the only
// precomposed characters eSpeak NG's IPA holds ("ç" is "c" and U+0327 to a voice model).
#include <string>

namespace vocarta::speech {

// Appends the decomposition of `c` to `out` and returns true; false (nothing appended)
// when `c` has none.
bool decomposeLatin(char32_t c, std::u32string& out);

}  // namespace vocarta::speech
