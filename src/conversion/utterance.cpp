/*
 * Turns a cp1251 chunk text with speech tags into a flat list of parts, and such a list back into
 * text. makeUtterance drops the role tags and stamps the role they set onto the parts that follow,
 * so a part can be read without its predecessors. splitByVoice cuts that list wherever the stamped
 * role changes, and taggedText writes parts out as tags again. Nothing is kept between calls.
 */
#include "conversion/utterance.h"

#include "conversion/speech_tags.h"

namespace vocarta::conversion {

Utterance makeUtterance(std::string_view cp1251, int roles) {
    Utterance out;
    int voice = 0;
    for (SpeechSegment& s : splitSpeechTags(cp1251)) {
        UtterancePart p;
        p.offset = s.offset;
        p.value = s.value;
        switch (s.kind) {
            case SpeechSegment::Kind::Voice:
                voice = s.value >= 1 && s.value <= roles ? s.value - 1 : 0;
                continue;
            case SpeechSegment::Kind::Text:
                p.kind = UtterancePart::Kind::Text;
                p.text = std::move(s.text);
                p.origin = std::move(s.origin);
                break;
            case SpeechSegment::Kind::Pause:
                p.kind = UtterancePart::Kind::Pause;
                break;
            case SpeechSegment::Kind::Rate:
                p.kind = UtterancePart::Kind::Rate;
                break;
            case SpeechSegment::Kind::Pitch:
                p.kind = UtterancePart::Kind::Pitch;
                break;
        }
        p.voice = voice;
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<Utterance> splitByVoice(const Utterance& parts) {
    std::vector<Utterance> pieces;
    // These point into `parts`, which does not change here, so they stay valid while `pieces`
    // grows.
    const UtterancePart* rate = nullptr;
    const UtterancePart* pitch = nullptr;
    for (const UtterancePart& p : parts) {
        // A new piece gets the current part pushed below, so front() has an element to look at.
        if (pieces.empty() || pieces.back().front().voice != p.voice) {
            pieces.emplace_back();
            // The held values are updated after the cut. If a rate tag itself opens a piece, the
            // old rate is copied first and the new one follows it and wins.
            for (const UtterancePart* held : {rate, pitch}) {
                if (!held) continue;
                UtterancePart h = *held;
                h.voice = p.voice;
                // The copy takes the offset of the part that opens the piece, so offsets do not
                // jump back to the original tag.
                h.offset = p.offset;
                pieces.back().push_back(h);
            }
        }
        if (p.kind == UtterancePart::Kind::Rate) rate = &p;
        if (p.kind == UtterancePart::Kind::Pitch) pitch = &p;
        pieces.back().push_back(p);
    }
    return pieces;
}

std::string taggedText(const Utterance& parts) {
    std::string t;
    for (const UtterancePart& p : parts) {
        switch (p.kind) {
            case UtterancePart::Kind::Text:
                t += p.text;
                break;
            case UtterancePart::Kind::Pause:
                t += "\\pau=" + std::to_string(p.value) + "\\";
                break;
            case UtterancePart::Kind::Rate:
                t += "\\Spd=" + std::to_string(p.value) + "\\";
                break;
            case UtterancePart::Kind::Pitch:
                t += "\\pit=" + std::to_string(p.value) + "\\";
                break;
        }
    }
    return t;
}

}  // namespace vocarta::conversion
