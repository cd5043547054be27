#include "conversion/text_preparation.h"

#include <cmath>

#include "text/cp1251.h"
#include "text/replace.h"

namespace vocarta::conversion {

namespace {

constexpr char kEmDash = '\x97';
constexpr char kEllipsis = '\x85';

bool isClosingMark(char c) { return c == ';' || c == ':' || c == '?' || c == '!' || c == '.'; }

std::int64_t progressValue(double v) { return static_cast<std::int64_t>(std::llround(v)); }

}  // namespace

std::string shortLinePause(int P) { return " .\\pau=" + std::to_string(P) + "\\."; }

std::string dotPause(int P) { return " . \\pau=" + std::to_string(P) + "\\."; }

std::string narrationPrefix(int H, int V, int P) {
    return ".\\pit=" + std::to_string(H) + "\\.\\Spd=" + std::to_string(V) + "\\.\\pau=" +
           std::to_string(P) + "\\ ";
}

std::string chunkTailLine(int k) { return text::cp("конец блока  ") + " " + std::to_string(k) + "."; }

std::string tailSpacerLine(int V, int P) {
    return " .\\Spd=" + std::to_string(V) + "\\.\\pau=" + std::to_string(P) + "\\";
}

std::string chunkHeader(int k, int H, int V) {
    return text::cp("блок  ") + " " + std::to_string(k) + "." + " \\pit=" + std::to_string(H) +
           "\\.\\Spd=" + std::to_string(V) + "\\";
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

void TextPreparation::openChunk() { m_chunk.open(m_s.w, text::LineWriter::Mode::Direct); }

bool TextPreparation::nextBookLine(std::string& line) { return m_book && m_book->next(line); }

// Steps 1 to 10 of the clean-up table in one scan, then the one-pass "  " -> " ": a run of
// k spaces in the intermediate text becomes ceil(k/2) spaces.
void TextPreparation::cleanUpPunctuation() {
    const std::string& s = m_s.stroka;
    std::string& out = m_clean;
    out.clear();
    out.reserve(s.size() + s.size() / 4 + 8);
    std::size_t spaces = 0;
    auto flushSpaces = [&] {
        if (spaces) out.append((spaces + 1) / 2, ' ');
        spaces = 0;
    };
    auto emit = [&](char c) {
        if (c == ' ') {
            ++spaces;
            return;
        }
        flushSpaces();
        out.push_back(c);
    };
    const std::size_t len = s.size();
    for (std::size_t i = 0; i < len; ++i) {
        char c = s[i];
        switch (c) {
            case '-':
                if (i + 1 < len && s[i + 1] == '-') ++i;  // "--" -> "-"
                emit('-');
                break;
            case '~':
                emit('-');
                break;
            case '_':
            case '^':
                break;
            case ',':
            case '.':
            case '!':
            case '?':
            case ':':
            case ';':
                emit(' ');
                emit(c);
                break;
            default:
                emit(c);
        }
    }
    flushSpaces();
    m_s.stroka.swap(out);
}

void TextPreparation::analiz() {
    std::string& stroka = m_s.stroka;
    if (m_observer) m_observer->chunkProgressMaximum(progressValue(m_s.maximum));

    // 2. Leading tabs, then leading spaces.
    std::size_t lead = 0;
    while (lead < stroka.size() && stroka[lead] == '\t') ++lead;
    while (lead < stroka.size() && stroka[lead] == ' ') ++lead;
    if (lead) stroka.erase(0, lead);

    // 3. A short line without closing punctuation is a heading: it gets a pause.
    if (!stroka.empty() && stroka.size() <= 39 && !isClosingMark(stroka.back()))
        stroka += m_shortLinePause;

    // 4. A word broken by a hyphen continues on the next line. At the end of the book the
    //    line stays as it is.
    while (!stroka.empty() && stroka.back() == '-') {
        if (!nextBookLine(m_next)) break;
        stroka.pop_back();
        stroka += m_next;
    }

    // 5. A paragraph broken over lines: join until it ends with a closing mark, optionally
    //    followed by one space.
    for (;;) {
        if (stroka.empty()) break;
        char last = stroka.back();
        if (isClosingMark(last)) break;
        if (last == ' ' && stroka.size() >= 2 && isClosingMark(stroka[stroka.size() - 2])) break;
        if (!nextBookLine(m_next)) break;
        stroka += ' ';
        stroka += m_next;
    }

    // 6. A colon or semicolon at the end of the paragraph is spoken as its end.
    if (!stroka.empty() && stroka.back() == ':') stroka.back() = '.';
    if (!stroka.empty() && stroka.back() == ';') stroka.back() = '.';

    // 7. Em dash -> hyphen.
    for (char& c : stroka)
        if (c == kEmDash) c = '-';

    // 8. Count the line as it stands now.
    const auto counted = static_cast<std::int64_t>(stroka.size());
    m_s.razmer += counted;
    m_s.obrabotano += counted;
    if (m_observer) {
        m_observer->bookProgress(m_s.obrabotano);
        m_observer->pump(false);
    }

    // 9. Punctuation clean-up.
    cleanUpPunctuation();

    // 10. Dictionary.
    if (m_observer && !m_statusShown) {
        m_observer->status("обработка словарём");
        m_statusShown = true;
    }
    if (m_dictionary) m_dictionary->obrabotka_slovarem(stroka);

    // 11. Dialog test.
    m_s.dialog = (!stroka.empty() && stroka[0] == '-') ||
                         (stroka.size() >= 2 && stroka[0] == '\t' && stroka[1] == '-')
                     ? 1
                     : 0;

    // 12. Dot pauses.
    text::replaceAll(stroka, ". .", m_dotPause);
    text::replaceAll(stroka, m_ellipsis, m_dotPause);

    // 13./14. Narration voice, or the dialog markup.
    if (!stroka.empty() && m_s.dialog == 0) stroka.insert(0, m_prefix);
    if (m_s.dialog > 0) m_dialogs.dialogi(stroka, m_s.dialog);

    // 15. Write.
    m_chunk.writeLine(stroka);

    // 16. Chunk change after the line that took the fill past the budget.
    if (!m_p.textOnly && static_cast<double>(m_s.razmer) > m_s.maximum) {
        if (m_observer) m_observer->chunkProgress(progressValue(m_s.maximum));
        kon();
        openChunk();
        m_chunk.writeLine(chunkHeader(m_s.nomer, m_p.narrationPitch, m_p.narrationSpeed));
        m_s.razmer = kChunkFillStart;
    }

    // 17.
    if (m_observer) m_observer->chunkProgress(m_s.razmer);
}

void TextPreparation::kon() {
    m_s.razmer = kChunkFillStart;
    const std::string tail = chunkTailLine(m_s.nomer);
    m_chunk.writeLine(tail);
    if (!m_p.trimTails)
        for (int k = 0; k < 5; ++k) {
            m_chunk.writeLine(m_tailSpacer);
            m_chunk.writeLine(tail);
        }
    m_chunk.commit();
    m_s.nextNomer(m_p, m_observer);
}

}  // namespace vocarta::conversion
