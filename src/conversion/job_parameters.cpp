/*
 * Checks the settings of a job and derives values from them: the title, the voice of each role,
 * the engine's voice number, the voice tag and the default number of encoder jobs. The functions
 * keep no state and can be called in any order.
 */
#include "conversion/job_parameters.h"

#include <algorithm>
#include <thread>

#include "conversion/voice_id.h"

namespace vocarta::conversion {

namespace {
// Both ends of the range are allowed values.
void check(std::vector<std::string>& out, const char* name, int v, IntRange r) {
    if (v < r.min || v > r.max)
        out.push_back(std::string(name) + ": значение " + std::to_string(v) +
                      " вне допустимого диапазона " + std::to_string(r.min) + "–" +
                      std::to_string(r.max));
}
}  // namespace

// Collects a message for every value out of range instead of stopping at the first; an empty list
// means that all of them passed. The voice choices are not checked here.
std::vector<std::string> validate(const JobParameters& p) {
    std::vector<std::string> out;
    check(out, "Размер кусочков (минут)", p.chunkMinutes, kChunkMinutesRange);
    check(out, "Скорость речи повествования", p.narrationSpeed, kSpeedRange);
    check(out, "Скорость речи персонажа", p.speechSpeed, kSpeedRange);
    check(out, "Скорость речи от автора", p.authorSpeed, kSpeedRange);
    check(out, "Высота речи повествования", p.narrationPitch, kPitchRange);
    check(out, "Высота речи персонажа", p.speechPitch, kPitchRange);
    check(out, "Высота речи от автора", p.authorPitch, kPitchRange);
    check(out, "Пауза в конце абзаца", p.paragraphPause, kPauseRange);
    check(out, "Потоков кодировщика", p.jobs, kJobsRange);
    return out;
}

// Cuts at the first dot, so "a.b.txt" gives "a".
std::string titleFromFileName(const std::string& fileName) {
    auto dot = fileName.find('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

std::vector<std::string> roleVoiceIds(const JobParameters& p) {
    const std::string byNumber = p.voice ? voiceIdOfNumber(knownVoices(), *p.voice) : "";
    std::vector<std::string> ids;
    // The order is narration, character, author. A role without its own voice takes the numbered
    // one, or an empty id when no number is set.
    for (const std::string* own : {&p.narrationVoice, &p.characterVoice, &p.authorVoice})
        ids.push_back(own->empty() ? byNumber : *own);
    return ids;
}

std::optional<int> engineVoiceNumber(const JobParameters& p) {
    if (p.narrationVoice.empty()) return p.voice;
    const auto& voices = knownVoices();
    // The loop stops at the first voice of another engine, so the index serves as the number only
    // within the leading Espeak entries. A narration voice not found there falls back to
    // `p.voice`.
    for (std::size_t i = 0; i < voices.size() && voices[i].engine == VoiceEngine::Espeak; ++i)
        if (voices[i].id == p.narrationVoice) return static_cast<int>(i);
    return p.voice;
}

std::string withVoiceTag(std::string voiceSwitch, int role, bool tagged) {
    if (!tagged) return voiceSwitch;
    // The tag goes right before the pitch tag, keeping what precedes it: with role 2, " \pit=5\"
    // becomes " \vce=2\.\pit=5\". Without a pitch tag it goes at the end.
    const std::size_t at = voiceSwitch.find("\\pit=");
    const std::string tag = "\\vce=" + std::to_string(role) + "\\.";
    voiceSwitch.insert(at == std::string::npos ? voiceSwitch.size() : at, tag);
    return voiceSwitch;
}

int defaultEncoderJobs() {
    // hardware_concurrency may return 0 when the count is unknown, which is taken as one core.
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(cores ? cores : 1), kJobsRange.min, kJobsRange.max);
}

}  // namespace vocarta::conversion
