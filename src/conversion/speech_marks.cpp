/*
 * Stores word times as a small text file beside the WAV, reads them back and turns a text offset
 * into seconds. The lookup is a binary search, so it relies on the rising order that the reader
 * checks.
 */
#include "conversion/speech_marks.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "text/line_writer.h"

namespace fs = std::filesystem;

namespace vocarta::conversion {

std::string speechMarksPathFor(const std::string& wavPath) {
    return wavPath + ".marks";
}

void writeSpeechMarks(const std::string& wavPath, const SpeechMarks& m) {
    std::string s = "vocarta-marks 1 " + std::to_string(m.sampleRate) + " " +
                    std::to_string(m.textLength) + "\n";
    // Pairs go out in the order given; a falling one would make readSpeechMarks() refuse the whole
    // file.
    for (const auto& [offset, sample] : m.marks)
        s += std::to_string(offset) + " " + std::to_string(sample) + "\n";
    // A speaker killed while it wrote the marks left its temporary copy.
    const fs::path target(speechMarksPathFor(wavPath));
    text::removeTemporaryCopies(target.string());
    text::LineWriter w(target.string(), text::LineWriter::Mode::Atomic);
    w.write(s);
    w.commit();
}

std::optional<SpeechMarks> readSpeechMarks(const std::string& wavPath) {
    std::ifstream in(speechMarksPathFor(wavPath));
    if (!in) return std::nullopt;
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    std::istringstream head(line);
    std::string magic;
    int format = 0;
    SpeechMarks m;
    // The rate must be positive because secondsAtOffset() divides by it.
    if (!(head >> magic >> format >> m.sampleRate >> m.textLength) || magic != "vocarta-marks" ||
        format != 1 || m.sampleRate <= 0)
        return std::nullopt;
    std::int64_t offset = 0, sample = 0;
    while (in >> offset >> sample) {
        // Equal neighbours pass: "5 100" then "5 120" is kept, but "4 120" after "5 100" rejects
        // everything.
        if (!m.marks.empty() && (offset < m.marks.back().first || sample < m.marks.back().second))
            return std::nullopt;  // not rising: no such file
        m.marks.emplace_back(offset, sample);
    }
    return m;
}

std::optional<double> secondsAtOffset(const SpeechMarks& m, std::int64_t offset) {
    // With marks (0, 0) and (6, 11025) at 22050 Hz, offset 3 finds the second and gives 0.5;
    // offset 7 gives nothing.
    auto it = std::lower_bound(
        m.marks.begin(), m.marks.end(), offset,
        [](const std::pair<std::int64_t, std::int64_t>& a, std::int64_t b) { return a.first < b; });
    if (it == m.marks.end() || m.sampleRate <= 0) return std::nullopt;
    return static_cast<double>(it->second) / m.sampleRate;
}

}  // namespace vocarta::conversion
