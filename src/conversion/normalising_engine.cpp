/*
 * Rewrites each text into its spoken form before passing it to the wrapped engine, and converts
 * the engine's position back to the scale of the text as given.
 */
#include "conversion/normalising_engine.h"

#include "normalise/normaliser.h"

namespace vocarta::conversion {

std::string spokenText(const std::string& cp1251Text, bool normalising,
                       const normalise::YoWords* yo) {
    if (!normalising) return cp1251Text;
    std::string spoken = normalise::normaliseSpeech(cp1251Text);
    return yo ? yo->restore(spoken) : spoken;
}

std::string NormalisingEngine::spokenText(const std::string& cp1251Text) const {
    return conversion::spokenText(cp1251Text, m_on, m_yo);
}

void NormalisingEngine::speak(const std::string& cp1251Text) {
    std::string spoken = spokenText(cp1251Text);
    m_givenLength = static_cast<std::int64_t>(cp1251Text.size());
    m_spokenLength = static_cast<std::int64_t>(spoken.size());
    m_inner.speak(spoken);
}

// For 9 characters given and 17 spoken, position 8 is reported as 8 * 9 / 17 = 4. The length test
// also avoids dividing by zero.
std::int64_t NormalisingEngine::position() const {
    std::int64_t p = m_inner.position();
    if (m_spokenLength <= 0 || m_spokenLength == m_givenLength) return p;
    return p * m_givenLength / m_spokenLength;
}

}  // namespace vocarta::conversion
