/*
 * Keeps one fixed table of encoder presets and searches it in order, by key or by option line.
 * Both lookups return pointers into that table, which is built on first use and never changed.
 */
#include "conversion/sound_presets.h"

#include "conversion/job_parameters.h"

namespace vocarta::conversion {

namespace {

std::string trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t");
    // A string of blanks alone ends here, because substr() from npos would throw.
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

const std::vector<SoundPreset>& soundPresets() {
    static const std::vector<SoundPreset> presets = {
        {"compact", "Компактно",
         "32 кбит/с, моно, выше 6 кГц срезано: маленькие файлы, для голосов eSpeak",
         kDefaultEncoderOptions},
        // 22.05 kHz whatever the voice gives, and the encoder's own low-pass for 64 kbit/s:
        // the breath and sibilants of a natural voice stay.
        {"standard", "Стандартно", "64 кбит/с, моно, 22 кГц: для естественных голосов",
         " -b64 -m m --resample 22.05 -h --scale 3 --strictly-enforce-ISO "},
        {"high", "Высокое", "96 кбит/с, моно: файлы втрое больше компактных",
         " -b96 -m m -h --scale 3 --strictly-enforce-ISO "},
    };
    return presets;
}

const SoundPreset* soundPresetByKey(const std::string& key) {
    for (const auto& p : soundPresets())
        if (key == p.key) return &p;
    return nullptr;
}

const SoundPreset* soundPresetOfOptions(const std::string& options) {
    // The standard and high lines begin and end with a blank, so both sides are trimmed. Spacing
    // inside still counts: a doubled blank there makes no match.
    const std::string line = trimmed(options);
    for (const auto& p : soundPresets())
        if (line == trimmed(p.options)) return &p;
    return nullptr;
}

}  // namespace vocarta::conversion
