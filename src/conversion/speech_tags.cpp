#include "conversion/speech_tags.h"

#include <optional>

#include "text/cp1251.h"

namespace vocarta::conversion {
namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string lowerAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// A parsed "\name=N\" at text[pos] (a backslash). `length` is what the tag covers in the
// text; `kind` is empty when the tag is unknown or malformed (it is dropped all the same).
struct ParsedTag {
    std::size_t length = 1;
    std::optional<SpeechSegment::Kind> kind;
    int value = 0;
};

ParsedTag parseTag(std::string_view text, std::size_t pos) {
    ParsedTag tag;
    std::size_t i = pos + 1;
    std::size_t nameStart = i;
    while (i < text.size() && isAsciiLetter(text[i])) ++i;
    if (i == nameStart) return tag;  // a lone backslash: dropped, nothing else
    std::string name = lowerAscii(text.substr(nameStart, i - nameStart));
    std::string value;
    bool hasEquals = false;
    if (i < text.size() && text[i] == '=') {
        hasEquals = true;
        ++i;
        std::size_t valueStart = i;
        // A malformed value ends at white space, so a missing closing backslash
        // never swallows the text that follows.
        while (i < text.size() && text[i] != '\\' && !isSpace(text[i])) ++i;
        value = std::string(text.substr(valueStart, i - valueStart));
    }
    bool closed = i < text.size() && text[i] == '\\';
    if (closed) ++i;
    tag.length = i - pos;
    if (!closed || !hasEquals || value.empty() || value.size() > 9) return tag;
    for (char c : value)
        if (!isDigit(c)) return tag;
    int n = std::stoi(value);
    if (name == "pau")
        tag.kind = SpeechSegment::Kind::Pause;
    else if (name == "spd")
        tag.kind = SpeechSegment::Kind::Rate;
    else if (name == "pit")
        tag.kind = SpeechSegment::Kind::Pitch;
    else if (name == "vce")
        tag.kind = SpeechSegment::Kind::Voice;
    tag.value = n;
    return tag;
}

}  // namespace

bool hasLetterOrDigit(std::string_view cp1251) {
    for (char c : cp1251)
        if (isDigit(c) || text::isLetter(c)) return true;
    return false;
}

std::vector<SpeechSegment> splitSpeechTags(std::string_view cp1251) {
    std::vector<SpeechSegment> out;
    SpeechSegment run;
    auto flushRun = [&]() {
        if (hasLetterOrDigit(run.text)) out.push_back(std::move(run));
        run = SpeechSegment{};
    };
    std::size_t i = 0;
    while (i < cp1251.size()) {
        char c = cp1251[i];
        if (c != '\\') {
            if (run.text.empty()) run.offset = static_cast<std::uint32_t>(i);
            run.text.push_back(c);
            run.origin.push_back(static_cast<std::uint32_t>(i));
            ++i;
            continue;
        }
        ParsedTag tag = parseTag(cp1251, i);
        if (tag.kind) {
            flushRun();
            SpeechSegment s;
            s.kind = *tag.kind;
            s.value = tag.value;
            s.offset = static_cast<std::uint32_t>(i);
            out.push_back(std::move(s));
        }
        // An unknown or malformed tag leaves the run whole: it is only cut out.
        i += tag.length;
    }
    flushRun();
    return out;
}

}  // namespace vocarta::conversion
