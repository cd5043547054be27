#include "conversion/text_preparation.h"

#include <array>
#include <cmath>

#include "text/cp1251.h"
#include "text/replace.h"

namespace vocarta::conversion {

namespace {

constexpr char kEnDash = '\x96';
constexpr char kEmDash = '\x97';
constexpr char kEllipsis = '\x85';

bool isClosingMark(char c) {
    return c == ';' || c == ':' || c == '?' || c == '!' || c == '.';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool endsSentence(char c) {
    return c == '.' || c == '!' || c == '?' || c == kEllipsis;
}

// Whether a line (as joined so far) ends its paragraph: a closing mark or an ellipsis
// character, or a closing quote or bracket right after a sentence end («…сказал он.»,
// «Неужели?»), each optionally followed by one space. A line that merely ends in a quote
// mid-sentence goes on.
bool endsParagraph(const std::string& s) {
    std::size_t n = s.size();
    if (n >= 2 && s[n - 1] == ' ') --n;
    if (n == 0) return false;
    const char last = s[n - 1];
    if (isClosingMark(last) || last == kEllipsis) return true;
    const bool closer = last == '\xBB' || last == '"' || last == ')';
    return closer && n >= 2 && endsSentence(s[n - 2]);
}

std::int64_t progressValue(double v) {
    return static_cast<std::int64_t>(std::llround(v));
}

}  // namespace

std::string shortLinePause(int P) {
    return " .\\pau=" + std::to_string(P) + "\\.";
}

std::string dotPause(int P) {
    return " . \\pau=" + std::to_string(P) + "\\.";
}

std::string narrationPrefix(int H, int V, int P) {
    return ".\\pit=" + std::to_string(H) + "\\.\\Spd=" + std::to_string(V) +
           "\\.\\pau=" + std::to_string(P) + "\\ ";
}

std::string chunkTailLine(int k) {
    return text::cp("конец блока  ") + " " + std::to_string(k) + ".";
}

std::string tailSpacerLine(int V, int P) {
    return " .\\Spd=" + std::to_string(V) + "\\.\\pau=" + std::to_string(P) + "\\";
}

std::string chunkHeader(int k, int H, int V) {
    return text::cp("блок  ") + " " + std::to_string(k) + "." + " \\pit=" + std::to_string(H) +
           "\\.\\Spd=" + std::to_string(V) + "\\";
}

std::string voiceHeader(int H, int V) {
    return " \\pit=" + std::to_string(H) + "\\.\\Spd=" + std::to_string(V) + "\\";
}

TextPreparation::TextPreparation(ConversionState& state, const JobParameters& p,
                                 const dictionary::Dictionary* dictionary,
                                 ConversionObserver* observer)
    : m_s(state),
      m_p(p),
      m_dictionary(dictionary),
      m_observer(observer),
      m_dialogs(p),
      m_shortLinePause(shortLinePause(p.paragraphPause)),
      m_dotPause(dotPause(p.paragraphPause)),
      m_prefix(narrationPrefix(p.narrationPitch, p.narrationSpeed, p.paragraphPause)),
      m_tailSpacer(tailSpacerLine(p.narrationSpeed, p.paragraphPause)),
      m_ellipsis(1, kEllipsis) {}

void TextPreparation::openChunk() {
    m_chunk.open(m_s.w, text::LineWriter::Mode::Direct);
}

bool TextPreparation::nextBookLine(std::string& line) {
    if (!m_book || !m_book->next(line)) return false;
    ++m_linesRead;
    return true;
}

// Step 7 (em dash -> "-") and steps 1 to 10 of the clean-up table in one scan, then the
// one-pass replacement of two spaces by one: a run of k spaces in the intermediate text
// becomes ceil(k/2) spaces. Ordinary characters take the fast path; the output buffer is
// sized for the worst case (every character doubled).
//
// An en dash that opens the line or stands apart (a blank on either side) is a dash of
// dialogue or narration, as an em dash is; one between two words or numbers («1812–1815»)
// is left as it stands. A comma between two digits («3,5») is part of the number and gets
// no blank before it.
void TextPreparation::cleanUpPunctuation() {
    enum : unsigned char { Plain, Space, Dash, Tilde, Drop, Mark, EnDash };
    static const auto kClass = [] {
        std::array<unsigned char, 256> t{};
        t[' '] = Space;
        t['-'] = Dash;
        t[static_cast<unsigned char>(kEmDash)] = Dash;
        t[static_cast<unsigned char>(kEnDash)] = EnDash;
        t['~'] = Tilde;
        t['_'] = t['^'] = Drop;
        for (unsigned char c : {',', '.', '!', '?', ':', ';'}) t[c] = Mark;
        return t;
    }();

    const std::string& s = m_s.line;
    const std::size_t len = s.size();
    if (m_clean.size() < 2 * len + 1) m_clean.resize(2 * len + 1);
    char* const begin = m_clean.data();
    char* o = begin;
    std::size_t spaces = 0;
    auto flushSpaces = [&] {
        for (std::size_t k = (spaces + 1) / 2; k > 0; --k) *o++ = ' ';
        spaces = 0;
    };
    // Plain characters and single spaces are nearly all of a book: test them first, with
    // plain branches rather than a jump table.
    for (std::size_t i = 0; i < len; ++i) {
        const char c = s[i];
        const unsigned char cls = kClass[static_cast<unsigned char>(c)];
        if (cls == Plain) {
            if (spaces) flushSpaces();
            *o++ = c;
        } else if (cls == Space) {
            ++spaces;
        } else if (cls == Mark) {
            if (c == ',' && i > 0 && i + 1 < len && isDigit(s[i - 1]) && isDigit(s[i + 1])) {
                *o++ = c;  // a decimal comma: "3,5"
                continue;
            }
            ++spaces;  // the space put before the mark joins the run before it
            flushSpaces();
            *o++ = c;
        } else if (cls == EnDash) {
            const bool apart = i == 0 || s[i - 1] == ' ' || i + 1 == len || s[i + 1] == ' ';
            if (spaces) flushSpaces();
            *o++ = apart ? '-' : c;
        } else if (cls != Drop) {
            if (cls == Dash && i + 1 < len && (s[i + 1] == '-' || s[i + 1] == kEmDash))
                ++i;  // "--" -> "-"
            if (spaces) flushSpaces();
            *o++ = '-';  // "-", "--", em dash and "~"
        }
    }
    if (spaces) flushSpaces();
    m_s.line.assign(begin, static_cast<std::size_t>(o - begin));
}

void TextPreparation::prepareLine() {
    std::string& line = m_s.line;
    if (m_observer) m_observer->chunkProgressMaximum(progressValue(m_s.maximum));

    // 2. Leading tabs, then leading spaces.
    std::size_t lead = 0;
    while (lead < line.size() && line[lead] == '\t') ++lead;
    while (lead < line.size() && line[lead] == ' ') ++lead;
    if (lead) line.erase(0, lead);
    if (m_chapters)
        m_chapters->line(m_linesRead, line, m_s.chunkNumber, chunkBytes(), chunkLines());
    ++m_linesRead;

    // 3. A short line without closing punctuation is a heading: it gets a pause.
    if (!line.empty() && line.size() <= 39 && !isClosingMark(line.back())) line += m_shortLinePause;

    // 4. A word broken by a hyphen continues on the next line. At the end of the book the
    //    line stays as it is.
    while (!line.empty() && line.back() == '-') {
        if (!nextBookLine(m_next)) break;
        line.pop_back();
        line += m_next;
    }

    // 5. A paragraph broken over lines: join until it ends with a closing mark or an
    //    ellipsis, or a closing quote or bracket after a sentence end, optionally followed by
    //    one space.
    for (;;) {
        if (line.empty()) break;
        if (endsParagraph(line)) break;
        if (!nextBookLine(m_next)) break;
        line += ' ';
        line += m_next;
    }

    // 6. A colon or semicolon at the end of the paragraph is spoken as its end.
    if (!line.empty() && line.back() == ':') line.back() = '.';
    if (!line.empty() && line.back() == ';') line.back() = '.';

    // 7. Em dash -> hyphen: done inside the clean-up scan below, which treats an em dash
    //    exactly as the hyphen it would have become here (the count does not change).

    // 8. Count the line as it stands now.
    const auto counted = static_cast<std::int64_t>(line.size());
    m_s.chunkFill += counted;
    m_s.preparedChars += counted;
    if (m_observer) {
        m_observer->bookProgress(m_s.preparedChars);
        m_observer->pump(false);
    }

    // 9. Punctuation clean-up.
    cleanUpPunctuation();

    // 10. Dictionary.
    if (m_observer && !m_statusShown) {
        m_observer->status("обработка словарём");
        m_statusShown = true;
    }
    if (m_dictionary) {
        // Rules mark a word's start with a blank, and the tidied line begins with its first
        // word: a blank in front lets the first word of every paragraph take its rule too.
        // The blank goes again afterwards unless a rule replaced it.
        line.insert(0, 1, ' ');
        // A rule that would grow the line without bound is reported once and left out.
        const auto stop = m_dictionary->applyDictionary(line);
        if (!line.empty() && line.front() == ' ') line.erase(0, 1);
        if (stop && m_observer && m_growthReported.insert(stop->pair).second)
            m_observer->warning(m_dictionary->growthMessage(*stop));
    }

    // 11. Dialog test.
    m_s.dialog =
        (!line.empty() && line[0] == '-') || (line.size() >= 2 && line[0] == '\t' && line[1] == '-')
            ? 1
            : 0;

    // 12. Dot pauses.
    text::replaceAll(line, ". .", m_dotPause);
    text::replaceAll(line, m_ellipsis, m_dotPause);

    // 13./14. Narration voice, or the dialog markup.
    if (!line.empty() && m_s.dialog == 0) line.insert(0, m_prefix);
    if (m_s.dialog > 0) m_dialogs.markDialogue(line, m_s.dialog);

    // 15. Write.
    m_chunk.writeLine(line);

    // 16. Chunk change after the line that took the fill past the budget.
    if (!m_p.textOnly && static_cast<double>(m_s.chunkFill) > m_s.maximum) {
        if (m_observer) m_observer->chunkProgress(progressValue(m_s.maximum));
        endChunk();
        openChunk();
        m_chunk.writeLine(m_p.announceChunks
                              ? chunkHeader(m_s.chunkNumber, m_p.narrationPitch, m_p.narrationSpeed)
                              : voiceHeader(m_p.narrationPitch, m_p.narrationSpeed));
        m_s.chunkFill = kChunkFillStart;
    }

    // 17.
    if (m_observer) m_observer->chunkProgress(m_s.chunkFill);
}

void TextPreparation::endChunk() {
    m_s.chunkFill = kChunkFillStart;
    // Without the announcement the untrimmed tail keeps its pauses, without the words.
    const std::string tail = chunkTailLine(m_s.chunkNumber);
    if (m_p.announceChunks) m_chunk.writeLine(tail);
    if (!m_p.trimTails)
        for (int k = 0; k < 5; ++k) {
            m_chunk.writeLine(m_tailSpacer);
            if (m_p.announceChunks) m_chunk.writeLine(tail);
        }
    if (m_chapters) m_chapters->chunkClosed(m_s.chunkNumber, chunkBytes(), chunkLines());
    m_chunk.commit();
    m_s.nextChunk(m_p, m_observer);
}

}  // namespace vocarta::conversion
