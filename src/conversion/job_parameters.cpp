#include "conversion/job_parameters.h"

#include <algorithm>
#include <thread>

namespace vocarta::conversion {

namespace {
void check(std::vector<std::string>& out, const char* name, int v, IntRange r) {
    if (v < r.min || v > r.max)
        out.push_back(std::string(name) + ": значение " + std::to_string(v) +
                      " вне допустимого диапазона " + std::to_string(r.min) + "–" +
                      std::to_string(r.max));
}
}  // namespace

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

std::string titleFromFileName(const std::string& fileName) {
    auto dot = fileName.find('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

int defaultEncoderJobs() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(cores ? cores : 1), kJobsRange.min, kJobsRange.max);
}

}  // namespace vocarta::conversion
