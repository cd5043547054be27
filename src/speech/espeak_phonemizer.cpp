/*
 * Turns text into eSpeak NG phonemes while dropping the audio. A cp1251 text first has its marked
 * words rewritten, with eSpeak's own mnemonics supplied through a callback; the UTF-8 result is
 * then read clause by clause as IPA. Each clause's mark is recovered from the stretch of input the
 * eSpeak call moved past. The selected voice is process-wide eSpeak state, which m_voice mirrors
 * between calls.
 */
#include "speech/espeak_phonemizer.h"

#include <espeak-ng/speak_lib.h>

#include <cstring>

#include "conversion/speech_tags.h"
#include "speech/stress_rewriter.h"
#include "text/error.h"

namespace vocarta::speech {
namespace {

int discardSamples(short*, int, espeak_EVENT*) {
    return 0;
}

// Once per process: eSpeak NG 1.51 hangs in espeak_Terminate after a second start.
void startEspeakOnce() {
    // A failed start is remembered as well: later calls throw again without another attempt.
    static const int rate = [] {
        // Without DONT_EXIT eSpeak would end the process itself when its data is missing, before
        // an Error could be thrown.
        int r = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (r <= 0) return r;
        espeak_SetSynthCallback(discardSamples);
        // Phoneme input "[[...]]" is understood by espeak_TextToPhonemes only after a
        // synthesis with espeakPHONEMES set.
        espeak_Synth(" ", 2, 0, POS_CHARACTER, 0, espeakCHARS_UTF8 | espeakPHONEMES, nullptr,
                     nullptr);
        return r;
    }();
    if (rate <= 0) throw Error("Не удалось запустить eSpeak NG для фонем нейронного голоса");
}

// Steps back over continuation bytes (10xxxxxx) to the lead byte of the character that ends at
// `end`; 0 when there is none.
std::size_t utf8Start(const std::string& s, std::size_t end) {
    std::size_t i = end;
    while (i > 0 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80) --i;
    return i > 0 ? i - 1 : 0;
}

bool endsWith(const std::string& s, std::size_t end, const char* tail) {
    const std::size_t n = std::strlen(tail);
    return end >= n && s.compare(end - n, n, tail) == 0;
}

}  // namespace

// Works backwards from the end. For "Да. О" with more to follow, `end` goes from 8 to 6 (the
// two-byte "О" read ahead), to 5 (the blank), then the full stop is taken: mark '.', endsSentence
// true.
speech::PhonemeClause clauseMark(const std::string& consumed, bool lastClause) {
    std::size_t end = consumed.size();
    if (!lastClause && end > 0) end = utf8Start(consumed, end);  // the next clause's first
    auto skip = [&](std::initializer_list<const char*> tails) {
        for (bool again = true; again;) {
            again = false;
            for (const char* t : tails)
                if (endsWith(consumed, end, t)) {
                    end -= std::strlen(t);
                    again = true;
                }
        }
    };
    skip({" ", "\t", "\n", "\r"});
    skip({"\"", "'", ")", "\xC2\xBB", "\xE2\x80\x9D", "\xE2\x80\x99"});  // " ' ) » ” ’
    bool question = false, exclamation = false, stop = false;
    char other = 0;
    for (bool again = true; again;) {
        again = false;
        // strchr also matches the terminating zero, so a zero byte in the text has to be ruled out
        // separately.
        if (end > 0 && std::strchr("?!.,:;", consumed[end - 1]) && consumed[end - 1]) {
            const char c = consumed[end - 1];
            question |= c == '?';
            exclamation |= c == '!';
            stop |= c == '.';
            // The scan runs backwards, so the one kept is the last in the text.
            if (!other && (c == ',' || c == ':' || c == ';')) other = c;
            --end;
            again = true;
        } else if (endsWith(consumed, end, "\xE2\x80\xA6")) {  // …
            stop = true;
            end -= 3;
            again = true;
        }
    }
    speech::PhonemeClause c;
    // The strongest mark wins whatever the order: "?!" and "?.." give '?', ",." gives '.'. With no
    // mark at all it stays 0.
    c.mark = question ? '?' : exclamation ? '!' : stop ? '.' : other;
    c.endsSentence = question || exclamation || stop;
    return c;
}

EspeakPhonemizer::EspeakPhonemizer() {
    startEspeakOnce();
}

void EspeakPhonemizer::select(const std::string& voice) {
    if (voice == m_voice) return;
    if (espeak_SetVoiceByName(voice.c_str()) != EE_OK) {
        // Forgetting the old name makes the next select() ask eSpeak again instead of relying on a
        // voice that may no longer be set.
        m_voice.clear();
        throw Error("В eSpeak NG нет голоса «" + voice +
                    "», на фонемах которого обучен нейронный голос");
    }
    m_voice = voice;
}

std::vector<speech::PhonemeClause> EspeakPhonemizer::ipaClauses(const std::string& utf8,
                                                                const std::string& voice) {
    select(voice);
    std::vector<speech::PhonemeClause> clauses;
    const void* p = utf8.c_str();
    while (p) {
        const char* from = static_cast<const char*>(p);
        // The call moves p to the start of the next clause, or to null at the end of the text,
        // hence the copy in `from`.
        const char* ipa = espeak_TextToPhonemes(&p, espeakCHARS_UTF8, espeakPHONEMES_IPA);
        std::string text = ipa ? ipa : "";  // a static buffer: copied at once
        const std::string consumed = p ? std::string(from, static_cast<const char*>(p)) : from;
        speech::PhonemeClause c = clauseMark(consumed, p == nullptr);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        while (!text.empty() && text.front() == ' ') text.erase(0, 1);
        // A clause without phonemes is still kept if it has a mark.
        if (text.empty() && !c.mark) continue;
        c.ipa = std::move(text);
        clauses.push_back(std::move(c));
    }
    return clauses;
}

std::vector<std::string> EspeakPhonemizer::mnemonics(const std::string& utf8) {
    std::vector<std::string> clauses;
    const void* p = utf8.c_str();
    while (p) {
        // Bits 8 and up of the mode hold the separator character; the low bits stay 0, which asks
        // for mnemonics instead of IPA.
        const char* r = espeak_TextToPhonemes(&p, espeakCHARS_UTF8, '|' << 8);
        if (r && *r) clauses.emplace_back(r);
    }
    return clauses;
}

std::vector<speech::PhonemeClause> EspeakPhonemizer::phonemize(const std::string& cp1251,
                                                               const std::string& voice) {
    conversion::SpeechSegment run;
    run.text = cp1251;
    run.origin.resize(cp1251.size());
    for (std::size_t i = 0; i < cp1251.size(); ++i) run.origin[i] = static_cast<std::uint32_t>(i);
    // The stress of a marked word is made from eSpeak's Russian phonemes; another
    // language's voice reads the words as written.
    const bool russian = voice == "ru" || voice.rfind("ru-", 0) == 0 || voice.rfind("ru+", 0) == 0;
    // mnemonics() uses whichever voice is current, so the voice must be set before the rewriting
    // starts.
    if (russian) select(voice);
    const EspeakText rewritten = rewriteForEspeak(run, [&](const std::string& w) {
        return russian ? mnemonics(w) : std::vector<std::string>();
    });
    return ipaClauses(rewritten.utf8, voice);
}

}  // namespace vocarta::speech
