#pragma once
// Latin-script passages inside a Russian text. Left to itself the Russian eSpeak NG voice
// reads every Latin word with its English rules. Instead a run of two or more Latin words
// is spoken with the eSpeak voice of its own language, which a language identifier
// (libexttextcat's letter n-grams) guesses; a single Latin word, most often a name, is read
// as a Russian reader would, from Russian letters made after its spelling ("Lembke" ->
// "Лембке"). Roman numerals stay as written.
//
// Usage:
//   LanguageIdentifier id;  // libexttextcat with its Debian data, or unavailable
//   for (const LanguageRun& r : splitForeignPassages(segment, [&](auto& s) { return id.guess(s);
//   }))
//       r.language.empty() ? speakRussian(r) : speakIn(r.language, r);
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/speech_tags.h"

namespace vocarta::speech {

// A piece of a text run and the language to speak it in: "" is the Russian voice, else an
// eSpeak language ("fr", "de", "la"...).
struct LanguageRun {
    std::string text;                   // cp1251
    std::vector<std::uint32_t> origin;  // original offset of each byte of text
    std::string language;
};

// The eSpeak language of a Latin-script passage (plain ASCII text); "" when it cannot tell.
using LanguageGuess = std::function<std::string(const std::string& passage)>;

// Splits the run into Russian pieces and foreign passages, in order; every byte of the run
// is in exactly one piece, except that single Latin words are replaced by their Russian
// reading. A run without Latin letters comes back as one piece.
std::vector<LanguageRun> splitForeignPassages(const conversion::SpeechSegment& run,
                                              const LanguageGuess& guess);

// A Russian reading of a Latin word (cp1251 letters in, cp1251 out): "Nicolas" -> "Николас".
std::string russianReadingOfLatin(std::string_view latinWord);

// libexttextcat over the languages the eSpeak voices speak best.
class LanguageIdentifier {
  public:
    LanguageIdentifier();
    ~LanguageIdentifier();
    LanguageIdentifier(const LanguageIdentifier&) = delete;
    LanguageIdentifier& operator=(const LanguageIdentifier&) = delete;

    // False when libexttextcat's language data is not installed.
    bool available() const { return m_handle != nullptr; }
    // "fr", "de", "la", "it", "en", "es" or ""; "" too when unavailable.
    std::string guess(const std::string& passage) const;

  private:
    void* m_handle = nullptr;
};

}  // namespace vocarta::speech
