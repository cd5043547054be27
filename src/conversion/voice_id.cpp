/*
 * Converts voice ids between their text and their engine-and-name form, and looks them up in a
 * voice list. The prefix decides the engine and the rest is the name; parsing, formatting and the
 * error texts share the same two prefixes. The lookups work on whatever list they are given, while
 * knownVoices and setKnownVoices read and replace one list held for the whole process.
 */
#include "conversion/voice_id.h"

#include <algorithm>
#include <utility>

namespace vocarta::conversion {
namespace {

constexpr const char* kEspeakPrefix = "espeak:";
constexpr const char* kNeuralPrefix = "piper:";

// The list is created on first use, so it exists however early it is asked for. No lock guards its
// contents: fill it before other threads read it.
std::vector<VoiceEntry>& registry() {
    static std::vector<VoiceEntry> voices;
    return voices;
}

bool startsWith(const std::string& s, const std::string& prefix) {
    // compare() clamps the length to what `s` has, so a text shorter than the prefix is simply
    // unequal.
    return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::optional<VoiceId> parseVoiceId(const std::string& text, std::string* why) {
    auto refuse = [&](const std::string& reason) -> std::optional<VoiceId> {
        if (why) *why = "«" + text + "» — не голос: " + reason;
        return std::nullopt;
    };
    VoiceId id;
    std::string name;
    if (startsWith(text, kEspeakPrefix)) {
        id.engine = VoiceEngine::Espeak;
        name = text.substr(std::string(kEspeakPrefix).size());
    } else if (startsWith(text, kNeuralPrefix)) {
        id.engine = VoiceEngine::Neural;
        name = text.substr(std::string(kNeuralPrefix).size());
    } else {
        return refuse("ожидается «espeak:ИМЯ» или «piper:ИМЯ»");
    }
    if (name.empty()) return refuse("после двоеточия нет имени голоса");
    // Read as unsigned, the bytes of a non-ASCII UTF-8 letter are 128 or more and meet the last
    // test.
    for (unsigned char c : name) {
        if (c <= ' ' || c == '/' || c == '\\' || c == ':' || c >= 0x80)
            return refuse(
                "в имени голоса только латинские буквы, цифры и знаки «-», «_», «+», «.»");
    }
    // Both pass the character check, yet as path components they mean a folder.
    if (name == "." || name == "..") return refuse("такого имени голоса не бывает");
    id.name = name;
    return id;
}

std::string formatVoiceId(const VoiceId& id) {
    return (id.engine == VoiceEngine::Espeak ? kEspeakPrefix : kNeuralPrefix) + id.name;
}

std::string neuralShownName(const std::string& modelName) {
    static const std::pair<const char*, const char*> kRussian[] = {
        {"irina", "Ирина"}, {"denis", "Денис"}, {"dmitri", "Дмитрий"}, {"ruslan", "Руслан"}};
    // LOCALE-SPEAKER-QUALITY
    const auto first = modelName.find('-');
    const auto last = modelName.rfind('-');
    // Two hyphens are needed. In "ru_RU-irina-medium" they are at 5 and 11, so the speaker is
    // substr(6, 5) = "irina". With one hyphen both positions are equal and the model's name is
    // shown.
    if (startsWith(modelName, "ru_") && first != std::string::npos && last > first) {
        const std::string speaker = modelName.substr(first + 1, last - first - 1);
        for (const auto& [latin, russian] : kRussian)
            if (speaker == latin) return std::string(russian) + " (нейросеть)";
    }
    return modelName + " (нейросеть)";
}

const std::vector<VoiceEntry>& knownVoices() {
    return registry();
}

void setKnownVoices(std::vector<VoiceEntry> voices) {
    // References from knownVoices() see the new list, but entry pointers that findVoice took from
    // the old one are no longer valid.
    registry() = std::move(voices);
}

const VoiceEntry* findVoice(const std::vector<VoiceEntry>& voices, const std::string& id) {
    auto it =
        std::find_if(voices.begin(), voices.end(), [&](const VoiceEntry& v) { return v.id == id; });
    return it == voices.end() ? nullptr : &*it;
}

std::string voiceIdOfNumber(const std::vector<VoiceEntry>& voices, int number) {
    // With an empty list this refuses any number.
    if (number < 0 || number >= static_cast<int>(voices.size())) return {};
    return voices[static_cast<std::size_t>(number)].id;
}

std::string voiceIdProblem(const std::vector<VoiceEntry>& voices,
                           const std::vector<std::string>& ids) {
    for (const std::string& id : ids) {
        if (id.empty()) continue;
        std::string why;
        // The form is checked before the lookup, so a malformed id is reported as such and not as
        // a voice that is missing. The first problem found ends the search.
        if (!parseVoiceId(id, &why)) return why;
        if (findVoice(voices, id)) continue;
        if (startsWith(id, kNeuralPrefix))
            return "Голоса «" + id +
                   "» нет в списке голосов: нейросетевой голос не установлен в папке голосов "
                   "(скачайте его: vocarta-cli voices --download " +
                   id.substr(std::string(kNeuralPrefix).size()) + ")";
        // The id has parsed and is not a neural one, so it must be eSpeak's.
        return "Голоса «" + id + "» нет в списке голосов eSpeak NG";
    }
    return {};
}

// front() is reached from inside the loop, so an empty list gives false instead of undefined
// behaviour.
bool rolesDiffer(const std::vector<std::string>& ids) {
    for (const std::string& id : ids)
        if (id != ids.front()) return true;
    return false;
}

}  // namespace vocarta::conversion
