/*
 * Imitates a speech engine by counting polls in place of synthesising sound. speak() records the
 * text and loads the poll counter, pending() counts it down, and whichever of them brings it to
 * zero calls finish(), which looks for the failure markers and then writes the WAV or stores an
 * error for takeError(). Polling is const in the interface, so the progress it moves is kept in
 * mutable fields. The output must be set before speak(), since the record and finish() both use
 * it.
 */
#include "support/fake_speech_engine.h"

#include <cmath>
#include <fstream>

namespace vocarta::testing {

namespace {
void put32(std::ofstream& f, std::uint32_t v) {
    char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    f.write(b, 4);
}
void put16(std::ofstream& f, std::uint16_t v) {
    char b[2] = {char(v), char(v >> 8)};
    f.write(b, 2);
}
}  // namespace

void writeTestWav(const std::string& path, std::int64_t frames, int sampleRate) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    std::uint32_t data = static_cast<std::uint32_t>(frames * 2);
    f.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes minus 8 gives 36, plus the
    // samples.
    put32(f, 36 + data);
    f.write("WAVEfmt ", 8);
    put32(f, 16);
    put16(f, 1);
    put16(f, 1);
    put32(f, static_cast<std::uint32_t>(sampleRate));
    put32(f, static_cast<std::uint32_t>(sampleRate * 2));
    put16(f, 2);
    put16(f, 16);
    f.write("data", 4);
    put32(f, data);
    for (std::int64_t i = 0; i < frames; ++i)
        put16(f, static_cast<std::uint16_t>(
                     static_cast<std::int16_t>(3000 * std::sin(double(i) * 0.0628))));
}

void FakeSpeechEngine::speak(const std::string& text) {
    spoken.push_back({m_output, text});
    m_text = text;
    m_position = 0;
    m_pollsLeft = pollsPerText;
    // Comes before onSpeak, so with pollsPerText 0 the callback already finds the WAV on disk.
    if (m_pollsLeft <= 0) finish();
    if (onSpeak) onSpeak(spoken.back());
}

std::vector<std::string> FakeSpeechEngine::texts() const {
    std::vector<std::string> t;
    for (const Spoken& s : spoken) t.push_back(s.text);
    return t;
}

std::int64_t FakeSpeechEngine::pending() const {
    if (m_pollsLeft <= 0) return 0;
    --m_pollsLeft;
    // Two bytes per character, spread over the polls: 9 characters and 3 polls give 6, 12, 18.
    m_position =
        static_cast<std::int64_t>(m_text.size()) * 2 * (pollsPerText - m_pollsLeft) / pollsPerText;
    if (m_pollsLeft == 0) finish();
    // Still speaking until the poll after the WAV was closed.
    return static_cast<std::int64_t>(m_text.size()) + 1;
}

void FakeSpeechEngine::finish() const {
    if (m_output.empty()) return;
    if (m_text.find(errorMarker) != std::string::npos) {
        m_error = "сбой движка речи (нарочно)";
        return;
    }
    if (m_text.find(noWavMarker) != std::string::npos) return;
    std::int64_t frames = m_text.find(emptyWavMarker) != std::string::npos
                              ? 0
                              : static_cast<std::int64_t>(m_text.size()) * samplesPerChar;
    writeTestWav(m_output, frames);
}

void FakeSpeechEngine::stop() {
    ++stops;
    // finish() is not called here, so a text stopped halfway leaves no WAV and no error.
    m_pollsLeft = 0;
}

std::string FakeSpeechEngine::takeError() {
    std::string e;
    e.swap(m_error);
    return e;
}

}  // namespace vocarta::testing
