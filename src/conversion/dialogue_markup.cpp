#include "conversion/dialogue_markup.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vocarta::conversion {

namespace {

// Patterns that end direct speech (states 2, 4, 6).
constexpr std::array<std::string_view, 12> kRemarkPatterns = {
    ", -",  ". -",  "! -",  "? -",   //
    ",  -", ".  -", "!  -", "?  -",  //
    ",-",   ".-",   "!-",   "?-",
};

// Patterns that end an author's remark (states 3, 5). Colon and semicolon only here.
constexpr std::array<std::string_view, 18> kSpeechPatterns = {
    ", -",  ". -",  ": -",  "; -",  "! -",  "? -",   //
    ",  -", ".  -", ":  -", ";  -", "!  -", "?  -",  //
    ",-",   ".-",   ":-",   ";-",   "!-",   "?-",
};

std::string voiceSwitch(int pitch, int speed) {
    return " \\pit=" + std::to_string(pitch) + "\\.\\Spd=" + std::to_string(speed) + "\\";
}

}  // namespace

DialogMarkup::DialogMarkup(const JobParameters& p)
    : m_speechPitch(p.speechPitch),
      m_speechSpeed(p.speechSpeed),
      m_authorPitch(p.authorPitch),
      m_authorSpeed(p.authorSpeed),
      m_pause(p.paragraphPause),
      m_prefix(".\\pit=" + std::to_string(m_speechPitch) + "\\.\\Spd=" +
               std::to_string(m_speechSpeed) + "\\.\\pau=" + std::to_string(m_pause) + "\\ "),
      m_toAuthor(voiceSwitch(m_authorPitch, m_authorSpeed)),
      m_toCharacter(voiceSwitch(m_speechPitch, m_speechSpeed)) {}

void DialogMarkup::markDialogue(std::string& line, int& dialog) const {
    // Both positions are 0-based here (the 1-based position q is index q - 1).
    std::size_t start = 0;                  // search start
    std::size_t found = std::string::npos;  // result of the last search

    // Room for the prefix and five boundaries, so the inserts below never reallocate.
    const std::size_t room =
        line.size() + m_prefix.size() + 5 * (3 + std::max(m_toAuthor.size(), m_toCharacter.size()));
    if (dialog == 1) {
        found = line.find("- ", start);
        if (found != std::string::npos) {
            dialog = 2;
            // The start keeps its count from before the prefix, so it now lies earlier in
            // the text than the dash just found (possibly inside the prefix). The prefix
            // holds no pattern, so nothing can match inside it.
            start = found;
            line.reserve(room);
            line.insert(0, m_prefix);
        }
    }

    // Each state is tried once, in order; one that finds no boundary stops the rest.
    for (int s = 2; s <= 6; ++s) {
        if (dialog != s) continue;
        const bool endsSpeech = (s % 2 == 0);
        const std::string_view* patterns =
            endsSpeech ? kRemarkPatterns.data() : kSpeechPatterns.data();
        const std::size_t count = endsSpeech ? kRemarkPatterns.size() : kSpeechPatterns.size();

        // The boundary nearest the search start wins, whatever pattern marks it: taking
        // the first pattern of the list that occurs anywhere would let a comma late in the
        // line beat a full stop early in it and give the voices the wrong way round. No
        // two patterns can match at one position, so the list order never breaks a tie.
        std::size_t best = std::string::npos;
        std::string_view pattern;
        for (std::size_t k = 0; k < count; ++k) {
            found = line.find(patterns[k].data(), start, patterns[k].size());
            // A boundary needs the mark at position 2 or later.
            if (found == std::string::npos || found < 1 || found >= best) continue;
            best = found;
            pattern = patterns[k];
        }
        if (best == std::string::npos) continue;
        found = best;

        std::string_view separator;
        const char mark = pattern[0];
        if (mark == ',' || mark == ':' || mark == ';')
            separator = (s == 4 && (pattern == ", -" || pattern == ",-")) ? ". " : " . ";
        const std::string& voice = endsSpeech ? m_toAuthor : m_toCharacter;

        // Everything goes in after the mark, so the mark stays at `found` and the next
        // search starts on it.
        std::string insert;
        insert.reserve(separator.size() + voice.size());
        insert.append(separator).append(voice);
        line.insert(found + 1, insert);

        dialog = s + 1;
        start = found;
    }
}

}  // namespace vocarta::conversion
