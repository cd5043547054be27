/*
 * Reads a voice's JSON settings into a VoiceConfig and refuses those the program couldn't speak
 * with. What is indispensable is checked step by step and ends in an Error naming the file; what
 * is optional falls back to an empty string or the struct's default through stringAt() and
 * numberAt(). loadVoiceConfig() only fetches the text and hands it to parseVoiceConfig(), which
 * also serves text that is already in memory.
 */
#include "speech/voice_config.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "text/error.h"

namespace vocarta::speech {
namespace {

using nlohmann::json;

// Walks down one key at a time: {"audio", "quality"} reads j["audio"]["quality"]. A missing key, a
// non-object on the way or a value that is no string gives "". The contains() test must come
// first, as [] on a const json needs the key to exist.
std::string stringAt(const json& j, std::initializer_list<const char*> path) {
    const json* at = &j;
    for (const char* key : path) {
        if (!at->is_object() || !at->contains(key)) return {};
        at = &(*at)[key];
    }
    return at->is_string() ? at->get<std::string>() : std::string();
}

// Whole numbers count too, so a scale written as 1 is read as 1.0.
double numberAt(const json& j, const char* object, const char* key, double fallback) {
    if (!j.contains(object) || !j[object].is_object()) return fallback;
    const json& o = j[object];
    return o.contains(key) && o[key].is_number() ? o[key].get<double>() : fallback;
}

}  // namespace

VoiceConfig parseVoiceConfig(std::string_view text, const std::string& shownName) {
    const std::string bad = "Файл голоса «" + shownName + "» не годится: ";
    // With `false` a syntax error gives a discarded value instead of the JSON library's own
    // exception, so callers have only Error to catch.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw Error(bad + "это не файл JSON");
    VoiceConfig v;
    const std::string type = stringAt(j, {"phoneme_type"});
    // A file that names no phoneme type is accepted as eSpeak's.
    if (!type.empty() && type != "espeak")
        throw Error(bad + "голос читает фонемы «" + type +
                    "», а поддерживаются только фонемы eSpeak NG");
    // The tests run left to right, each making the next one possible. A rate written as 22050.0 is
    // refused, as it isn't an integer in JSON terms.
    if (!j.contains("audio") || !j["audio"].is_object() || !j["audio"].contains("sample_rate") ||
        !j["audio"]["sample_rate"].is_number_integer() || j["audio"]["sample_rate"].get<int>() <= 0)
        throw Error(bad + "не указана частота дискретизации (audio.sample_rate)");
    v.sampleRate = j["audio"]["sample_rate"].get<int>();
    v.quality = stringAt(j, {"audio", "quality"});

    if (!j.contains("phoneme_id_map") || !j["phoneme_id_map"].is_object())
        throw Error(bad + "нет таблицы фонем (phoneme_id_map)");
    for (const auto& [phoneme, ids] : j["phoneme_id_map"].items()) {
        if (!ids.is_array()) throw Error(bad + "у фонемы «" + phoneme + "» нет списка номеров");
        // The entry is made even for an empty list, and the ids keep the file's order.
        std::vector<std::int64_t>& out = v.phonemeIds[phoneme];
        for (const json& id : ids) {
            if (!id.is_number_integer() || id.get<std::int64_t>() < 0)
                throw Error(bad + "у фонемы «" + phoneme + "» неверный номер");
            out.push_back(id.get<std::int64_t>());
        }
    }
    // count() comes first because [] would add the missing phoneme to the map.
    for (const char* needed : {"_", "^", "$"})
        if (!v.phonemeIds.count(needed) || v.phonemeIds[needed].empty())
            throw Error(bad + "в таблице фонем нет служебной фонемы «" + needed + "»");
    if (j.contains("vowel_clusters") && j["vowel_clusters"].is_array())
        for (const json& cluster : j["vowel_clusters"]) {
            std::vector<std::string> parts;
            if (cluster.is_array())
                for (const json& p : cluster)
                    if (p.is_string()) parts.push_back(p.get<std::string>());
            // A cluster joins at least two code points. ["a", 5] loses its number, is left with
            // one part and is skipped without an error.
            if (parts.size() > 1) v.vowelClusters.push_back(std::move(parts));
        }

    v.noiseScale = numberAt(j, "inference", "noise_scale", v.noiseScale);
    v.lengthScale = numberAt(j, "inference", "length_scale", v.lengthScale);
    v.noiseW = numberAt(j, "inference", "noise_w", v.noiseW);
    // Written as a negation so that a NaN would fail as well as zero and negative values.
    if (!(v.lengthScale > 0)) throw Error(bad + "неверный масштаб длительности (length_scale)");

    v.espeakVoice = stringAt(j, {"espeak", "voice"});
    if (v.espeakVoice.empty()) throw Error(bad + "не указан голос eSpeak NG (espeak.voice)");
    v.language = stringAt(j, {"language", "code"});
    v.languageName = stringAt(j, {"language", "name_native"});
    v.dataset = stringAt(j, {"dataset"});
    v.licence = stringAt(j, {"license"});
    // Both spellings of the key are read; "license" wins when it isn't empty.
    if (v.licence.empty()) v.licence = stringAt(j, {"licence"});
    if (j.contains("num_speakers") && j["num_speakers"].is_number_integer())
        v.speakers = std::max(1, j["num_speakers"].get<int>());
    if (j.contains("default_speaker_id") && j["default_speaker_id"].is_number_integer())
        v.defaultSpeaker = j["default_speaker_id"].get<int>();
    return v;
}

VoiceConfig loadVoiceConfig(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    if (in) all << in.rdbuf();
    // An empty file passes this test, since only the output stream is marked as failed;
    // parseVoiceConfig() then refuses it as not JSON.
    if (!in) throw Error("Не удалось прочитать файл голоса «" + path + "»");
    return parseVoiceConfig(all.str(), path);
}

}  // namespace vocarta::speech
