/*
 * Builds the list of Russian voices from what eSpeak reports as installed. One query finds the
 * languages, a second the variants, and an entry is added only when its language or variant was
 * found. Each entry also gets the name of its extended copy if that variant exists and the caller
 * says our own data folder is in use.
 */
#include "speech/espeak_voices.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cstring>

#include "speech/espeak_data_dir.h"

namespace vocarta::speech {

std::vector<EspeakVoice> listRussianVoices(bool ownVariants) {
    std::vector<EspeakVoice> voices;
    bool haveRu = false, haveRuLv = false;
    for (const espeak_VOICE** v = espeak_ListVoices(nullptr); v && *v; ++v) {
        const char* langs = (*v)->languages;  // priority byte, name, 0, ...
        // Each entry is stepped over with its zero; a zero priority byte ends the list. For 5 "ru"
        // 0 0 the step is 4 bytes, onto the final zero.
        while (langs && *langs) {
            std::string lang = langs + 1;
            if (lang == "ru") haveRu = true;
            if (lang == "ru-lv") haveRuLv = true;
            langs += std::strlen(langs) + 1;
        }
    }
    if (!haveRu) return voices;
    std::vector<std::string> variants;
    espeak_VOICE variantQuery{};
    variantQuery.languages = "variant";
    for (const espeak_VOICE** v = espeak_ListVoices(&variantQuery); v && *v; ++v) {
        // Only the part after the last slash is kept, as in "!v/f2" -> "f2", the form used after
        // the '+' in a voice name.
        std::string id = (*v)->identifier ? (*v)->identifier : "";
        auto slash = id.rfind('/');
        variants.push_back(slash == std::string::npos ? id : id.substr(slash + 1));
    }
    auto has = [&](const std::string& name) {
        return std::find(variants.begin(), variants.end(), name) != variants.end();
    };
    EspeakVoice standard{"Русский, мужской (стандартный)", "ru", ""};
    if (ownVariants && has(EspeakDataDir::kRaisedVariant))
        standard.extended = std::string("ru+") + EspeakDataDir::kRaisedVariant;
    voices.push_back(standard);
    // Voices whose pitch range comes partly from a variant of ours say so.
    auto add = [&](const std::string& name, const std::string& espeak, const std::string& source) {
        std::string wide = EspeakDataDir::widePitchVariant(source);
        EspeakVoice v{name, espeak, ""};
        if (ownVariants && has(wide)) {
            // The copy replaces the variant: "ru+f2" becomes "ru+" and the wide name. "ru-lv" has
            // no '+', so find gives npos and the whole name is kept.
            v.extended = espeak.substr(0, espeak.find('+')) + "+" + wide;
            v.name += " (с вариантом высоты Vocarta)";
        }
        voices.push_back(v);
    };
    // A missing variant is skipped without renumbering the names, but later voices move up in the
    // list.
    for (int i = 1; i <= 7; ++i) {
        std::string v = "m" + std::to_string(i);
        if (has(v)) add("Русский, мужской " + std::to_string(i), "ru+" + v, v);
    }
    for (int i = 1; i <= 5; ++i) {
        std::string v = "f" + std::to_string(i);
        if (has(v)) add("Русский, женский " + std::to_string(i), "ru+" + v, v);
    }
    if (haveRuLv) add("Русский (Латвия), мужской", "ru-lv", "lv");
    return voices;
}

}  // namespace vocarta::speech
