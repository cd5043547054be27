#include "dictionary/loader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "text/cp1251.h"
#include "text/error.h"
#include "text/line_reader.h"
#include "text/replace.h"

namespace vocarta::dictionary {
namespace {

using text::replaceAll;

struct Texts {
    std::string header = text::cp("# Словарь программы Vocarta=");
    std::string warning = text::cp("Внимание! Словарь не работает!");
    std::string glitches = text::cp("# ГЛЮЧНЫЕ СЛОВА");
    std::string combinations = text::cp("# СЛОВОСОЧЕТАНИЯ");
};

const Texts& texts() {
    static const Texts t;
    return t;
}

bool has(const std::string& s, std::string_view what) {
    return s.find(what) != std::string::npos;
}

void removeAll(std::string& s, std::string_view what) {
    replaceAll(s, what, "");
}

}  // namespace

void Loader::line(std::string&& line) {
    r.swap(line);  // the caller's buffer comes back with the next line
    classifyLine();
}

// The usual line of a marker-format file: a word and its respelling, without spaces or
// markers ("ягуар=ягуа<р"). Table D gives it to the main block as " ягуар = ягуа<р ".
bool Loader::plainWordLine() const {
    if (m_ownFormat != 0 || m_section == 2 || r.empty()) return false;
    switch (r[0]) {
        case '#':
        case '/':
        case '[':
        case '!':
        case '$':
        case '*':
            return false;
        default:
            break;
    }
    if (std::memchr(r.data(), ' ', r.size()) || std::memchr(r.data(), '*', r.size())) return false;
    return !text::startsWith(r, texts().warning);
}

void Loader::addPlainWordLine() {
    PackedTexts& block = m_out.block(kMainBlock);
    const std::size_t start = block.bytes.size();
    const auto* eqAt = static_cast<const char*>(std::memchr(r.data(), '=', r.size()));
    if (eqAt &&
        !std::memchr(eqAt + 1, '=', r.size() - static_cast<std::size_t>(eqAt - r.data()) - 1)) {
        // One "=", nearly every line: " find = replacement " put together in place.
        const auto a = static_cast<std::size_t>(eqAt - r.data()), b = r.size() - a - 1;
        block.bytes.resize(start + a + b + 5);
        char* o = block.bytes.data() + start;
        *o++ = ' ';
        std::memcpy(o, r.data(), a);
        o += a;
        std::memcpy(o, " = ", 3);
        o += 3;
        std::memcpy(o, eqAt + 1, b);
        o[b] = ' ';
        block.ends.push_back(static_cast<std::uint32_t>(block.bytes.size()));
        m_out.find.emplace_back(block.bytes.data() + start, a + 2);
        m_out.repl.emplace_back(block.bytes.data() + start + a + 3, b + 2);
        return;
    }
    block.bytes += ' ';
    std::size_t from = 0;
    for (std::size_t eq; (eq = r.find('=', from)) != std::string::npos; from = eq + 1) {
        block.bytes.append(r, from, eq - from);
        block.bytes += " = ";
    }
    block.bytes.append(r, from, std::string::npos);
    block.bytes += ' ';
    block.ends.push_back(static_cast<std::uint32_t>(block.bytes.size()));
    const std::string_view entry = std::string_view(block.bytes).substr(start);
    const std::size_t eq = entry.find('=');
    if (eq == std::string_view::npos) return;
    m_out.find.emplace_back(entry.substr(0, eq));
    m_out.repl.emplace_back(entry.substr(eq + 1));
}

void Loader::classifyLine() {
    if (plainWordLine()) return addPlainWordLine();
    const Texts& t = texts();
    // Steps 1 and 2: a header line (or the warning line) switches to the own format.
    if (text::startsWith(r, t.header)) {
        m_ownFormat = 1;
        m_out.version = r.substr(r.size() - 5);
    }
    if (text::startsWith(r, t.warning)) {
        m_ownFormat = 1;
        m_out.version = r.substr(r.size() - 5);
    }
    // Steps 3 and 4: section lines.
    if (m_ownFormat == 1 && r == t.glitches) {
        m_section = 2;
        r.clear();
    }
    if (r == t.combinations) {
        m_section = 3;
        r.clear();
    }
    // Steps 5 and 6: empty lines and comments leave no trace.
    if (r.empty()) return;
    const char first = r[0];
    if (first == '#' || first == '/' || first == '[') return;
    // Step 7: inside the glitch section of an own-format file, lines are taken unchanged.
    if (m_section == 2) return add(kGlitchBlock);
    // Step 8, table A: glitches in the marker format.
    if (first == '!') {
        const bool starEq = has(r, "*="), bangStar = has(r, "!*");
        if (starEq && !bangStar) {
            replaceAll(r, "!", " ");
            replaceAll(r, "*=", "= ");
        } else if (starEq && bangStar) {
            removeAll(r, "!*");
            removeAll(r, "*");
        } else if (!bangStar) {
            replaceAll(r, "!", " ");
            replaceAll(r, "=", " = ");
            r += ' ';
        } else {
            removeAll(r, "!*");
            replaceAll(r, "=", " = ");
            r += ' ';
        }
        return add(kGlitchBlock);
    }
    // Step 9, table B: word combinations. Positions are 1-based, 0 for none, searched from
    // the second character on.
    const std::size_t s = text::instr(r, " ", 2), e = text::instr(r, "=", 2),
                      tpos = text::instr(r, " =", 2);
    if (s > 0 && s < e && s != tpos) {
        const bool starFirst = first == '*', starEq = has(r, "*=");
        if (starFirst && starEq) {
            replaceAll(r, "*=", "=");
            removeAll(r, "*");
        } else if (starFirst) {
            replaceAll(r, "=", " =");
            removeAll(r, "*");
            r += ' ';
        } else if (starEq) {
            replaceAll(r, "*=", "= ");
            r.insert(0, 1, ' ');
        } else if (m_ownFormat == 0) {
            replaceAll(r, "=", " = ");
            r.insert(0, 1, ' ');
            r += ' ';
        }
        return add(kCombinationBlock);
    }
    // Step 10, table C: names and titles in the marker format.
    if (m_ownFormat == 0 && first == '$') {
        const bool dollarStar = has(r, "$*"), starEq = has(r, "*=");
        if (dollarStar) replaceAll(r, "$*", "$");
        if (starEq) {
            replaceAll(r, "*=", "= ");
        } else {
            replaceAll(r, "=", " = ");
            r += ' ';
        }
        return add(kNamesBlock);
    }
    // Step 11, table D: the first row whose condition holds decides.
    const bool starEq = has(r, "*=");
    if (m_ownFormat == 1 && first == '$') return add(kNamesBlock);
    if (first != '*' && starEq) {
        replaceAll(r, "*=", "= ");
        r.insert(0, 1, ' ');
        return add(kMainBlock);
    }
    if (m_ownFormat == 0 && first != '*') {
        replaceAll(r, "=", " = ");
        r.insert(0, 1, ' ');
        r += ' ';
        return add(kMainBlock);
    }
    if (m_ownFormat == 1 && first == ' ') return add(kMainBlock);
    if (m_ownFormat == 0 && first == '*' && starEq) {
        removeAll(r, "*");
        return add(kRulesBlock);
    }
    if (m_ownFormat == 1 && first != ' ' && !has(r, " =")) return add(kRulesBlock);
    // Fits no rule: dropped.
}

void Loader::add(int blockNumber) {
    m_out.block(blockNumber).push(r);
    splitPair();
}

void Loader::splitPair() {
    const std::size_t eq = r.find('=');
    if (eq == std::string::npos) return;  // stays in its block, gives no working pair
    m_out.find.push_back(r.substr(0, eq));
    m_out.repl.push_back(r.substr(eq + 1));
}

LoadBatch classifyLines(const std::vector<std::string>& lines) {
    LoadBatch batch;
    Loader loader(batch);
    for (const auto& l : lines) loader.line(std::string(l));
    return batch;
}

namespace {
// Room for a file of `bytes` bytes, so that the lists do not move while they grow (each move
// touches fresh memory). Reserved room that is never written costs no memory.
void reserveFor(LoadBatch& batch, std::uintmax_t bytes) {
    const auto lines = static_cast<std::size_t>(std::min<std::uintmax_t>(bytes / 4 + 16, 1u << 24));
    batch.find.reserve(lines);
    batch.repl.reserve(lines);
    PackedTexts& main = batch.block(kMainBlock);
    main.bytes.reserve(static_cast<std::size_t>(std::min<std::uintmax_t>(bytes * 2, 1u << 28)));
    main.ends.reserve(lines);
}
}  // namespace

LoadBatch readDictionaryFile(const std::string& path) {
    LoadBatch batch;
    Loader loader(batch);
    try {
        std::error_code ec;
        const std::uintmax_t bytes = std::filesystem::file_size(path, ec);
        if (!ec) reserveFor(batch, bytes);
        text::LineReader in(path);
        std::string l;
        while (in.next(l)) loader.line(std::move(l));
    } catch (const Error& e) {
        throw Error(std::string("Словарь не загружен, словарь в памяти не изменился. ") + e.what());
    }
    return batch;
}

}  // namespace vocarta::dictionary
