#pragma once
// Dialog markup: gives a dialog line the character voice and switches between the
// character voice and the author voice at up to five boundaries.
#include <string>

#include "conversion/job_parameters.h"

namespace vocarta::conversion {

class DialogMarkup {
public:
    explicit DialogMarkup(const JobParameters& p)
        : m_speechPitch(p.speechPitch),
          m_speechSpeed(p.speechSpeed),
          m_authorPitch(p.authorPitch),
          m_authorSpeed(p.authorSpeed),
          m_pause(p.paragraphPause) {}

    // Marks up `stroka` in place. `dialog` comes in as 1 and leaves as the last state
    // reached (1 to 7).
    void dialogi(std::string& stroka, int& dialog) const;

private:
    int m_speechPitch, m_speechSpeed, m_authorPitch, m_authorSpeed, m_pause;
};

}  // namespace vocarta::conversion
