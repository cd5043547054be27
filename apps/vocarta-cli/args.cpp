/*
 * Turns a command line into positional arguments, option values and flags, and reports problems as
 * UsageError in the words shown to the user. The constructor sorts the arguments once; the
 * accessors then only read what it stored, parsing numbers from the kept text on request. An
 * unknown name goes through nearestName, which ranks the command's own names by edit distance. A
 * file-wide switch set by ArgsReadOnly makes one construction end in a throw that carries the
 * common flags.
 */
#include "args.h"

#include <algorithm>
#include <charconv>

namespace vocarta::cli {

namespace {

// Edits (insert, delete, replace, swap of neighbours) that turn `a` into `b`.
std::size_t editDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i bytes of `a` and the first j bytes of `b`; row 0
    // and column 0 are pure inserts and deletes.
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // Swapped neighbours cost 1 instead of two replacements: for "ab" and "ba" the step
            // above gives 2, while d[0][0] + 1 gives 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

bool g_readOnly = false;

}  // namespace

ArgsReadOnly::ArgsReadOnly() {
    g_readOnly = true;
}
ArgsReadOnly::~ArgsReadOnly() {
    g_readOnly = false;
}

bool isCommonFlag(const std::string& arg) {
    return arg == "-q" || arg == "--quiet" || arg == "-v" || arg == "--verbose";
}

std::string nearestName(const std::string& given, const std::vector<std::string>& known) {
    std::string best;
    // Starts one above the largest distance accepted, because the test below is strict: 7
    // characters allow 2 edits, 12 allow 4. On a tie the earlier entry of `known` stays.
    std::size_t bestDistance = std::max<std::size_t>(2, given.size() / 3) + 1;
    for (const auto& k : known) {
        // A prefix typed short ("--enc") counts as near as a slip of one key.
        const std::size_t dist =
            k.rfind(given, 0) == 0 && given.size() >= 4 ? 1 : editDistance(given, k);
        if (dist < bestDistance) {
            bestDistance = dist;
            best = k;
        }
    }
    return best;
}

Args::Args(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
           const std::set<std::string>& flags) {
    bool onlyPositional = false;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        // After "--" everything is positional, even a second "--".
        if (onlyPositional || a.empty() || a[0] != '-' || a == "-") {
            m_positional.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyPositional = true;
            continue;
        }
        std::string name = a, val;
        bool inlineValue = false;
        // Only names with two dashes are split at "=": "--name=" stores an empty value, while
        // "-o=x" is looked up whole.
        if (auto eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
            name = a.substr(0, eq);
            val = a.substr(eq + 1);
            inlineValue = true;
        }
        // A command that declares one of these names in its own tables keeps it for itself.
        if (isCommonFlag(name) && !inlineValue && !flags.count(name) && !valueOptions.count(name)) {
            m_commonFlags.insert(name);
        } else if (flags.count(name)) {
            if (inlineValue) throw UsageError("параметр " + name + " не принимает значения");
            m_flags.insert(name);
        } else if (valueOptions.count(name)) {
            if (!inlineValue) {
                if (k + 1 >= args.size()) throw UsageError("параметру " + name + " нужно значение");
                // The next argument is taken whatever it looks like, so "--name -5" gives "-5";
                // ++k keeps it from being read again as an option.
                val = args[++k];
            }
            m_values[name].push_back(val);
        } else {
            std::vector<std::string> known(valueOptions.begin(), valueOptions.end());
            known.insert(known.end(), flags.begin(), flags.end());
            const std::string near = nearestName(name, known);
            throw UsageError("неизвестный параметр " + name +
                             (near.empty() ? std::string() : "; может быть, " + near + "?"));
        }
    }
    // Reached only when all the arguments parsed, so a usage error comes out first. Clearing the
    // switch before the throw limits it to one Args: a later one parses normally even while the
    // ArgsReadOnly still lives.
    if (g_readOnly) {
        g_readOnly = false;
        throw ArgsRead{m_commonFlags};
    }
}

std::optional<std::string> Args::value(const std::string& name) const {
    auto it = m_values.find(name);
    if (it == m_values.end() || it->second.empty()) return std::nullopt;
    return it->second.back();
}

std::vector<std::string> Args::values(const std::string& name) const {
    auto it = m_values.find(name);
    return it == m_values.end() ? std::vector<std::string>{} : it->second;
}

int parseIntInRange(const std::string& option, const std::string& text, int min, int max) {
    int v = 0;
    auto* b = text.data();
    auto* e = text.data() + text.size();
    // from_chars accepts no leading blank or "+" and reports overflow in ec; "12x" stops at the
    // "x" and fails on p != e.
    auto [p, ec] = std::from_chars(b, e, v);
    if (text.empty() || ec != std::errc() || p != e || v < min || v > max)
        throw UsageError(option + ": ожидается целое число от " + std::to_string(min) + " до " +
                         std::to_string(max) + ", получено «" + text + "»");
    return v;
}

// The range applies to given text only; `fallback` is returned unchecked.
int Args::intValue(const std::string& name, int fallback, int min, int max) const {
    auto v = value(name);
    return v ? parseIntInRange(name, *v, min, max) : fallback;
}

std::optional<std::vector<int>> Args::intList(const std::string& name, std::size_t count, int min,
                                              int max) const {
    auto v = value(name);
    if (!v) return std::nullopt;
    std::vector<int> out;
    std::size_t start = 0;
    // Runs once more than there are commas, so the empty part in "1,,3" or after a trailing comma
    // reaches parseIntInRange and is refused there.
    for (;;) {
        auto comma = v->find(',', start);
        std::string part =
            v->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        out.push_back(parseIntInRange(name, part, min, max));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (out.size() != count)
        throw UsageError(name + ": ожидается " + std::to_string(count) +
                         " числа через запятую (от " + std::to_string(min) + " до " +
                         std::to_string(max) + "), получено «" + *v + "»");
    return out;
}

// With n = 0 anything positional is surplus, and `what` is never used.
void Args::requirePositional(std::size_t n, const std::string& what) const {
    if (m_positional.size() < n) throw UsageError("не указан " + what);
    for (std::size_t k = 0; k < n; ++k)  // "" from an empty shell variable names nothing
        if (m_positional[k].empty()) throw UsageError("не указан " + what);
    if (m_positional.size() > n) throw UsageError("лишний аргумент «" + m_positional[n] + "»");
}

}  // namespace vocarta::cli
