#pragma once
// Dialog markup: gives a dialog line the character voice and switches between the
// character voice and the author voice at up to five boundaries. In each state the
// boundary nearest the search start wins, whichever pattern marks it.
#include <string>

#include "conversion/job_parameters.h"

namespace vocarta::conversion {

class DialogMarkup {
  public:
    explicit DialogMarkup(const JobParameters& p);

    // Marks up `line` in place. `dialog` comes in as 1 and leaves as the last state
    // reached (1 to 7).
    void markDialogue(std::string& line, int& dialog) const;

    // The inserted texts, built once from the slider values.
    const std::string& characterPrefix() const { return m_prefix; }
    const std::string& toAuthorVoice() const { return m_toAuthor; }
    const std::string& toCharacterVoice() const { return m_toCharacter; }

  private:
    int m_speechPitch, m_speechSpeed, m_authorPitch, m_authorSpeed, m_pause;
    std::string m_prefix;       // ".\pit=P\.\Spd=S\.\pau=Z\ "
    std::string m_toAuthor;     // " \pit=P\.\Spd=S\" with the author voice
    std::string m_toCharacter;  // the same with the character voice
};

}  // namespace vocarta::conversion
