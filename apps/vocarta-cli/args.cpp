#include "args.h"

#include <charconv>

namespace vocarta::cli {

Args::Args(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
           const std::set<std::string>& flags) {
    bool onlyPositional = false;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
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
        if (auto eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
            name = a.substr(0, eq);
            val = a.substr(eq + 1);
            inlineValue = true;
        }
        if (flags.count(name)) {
            if (inlineValue) throw UsageError("параметр " + name + " не принимает значения");
            m_flags.insert(name);
        } else if (valueOptions.count(name)) {
            if (!inlineValue) {
                if (k + 1 >= args.size()) throw UsageError("параметру " + name + " нужно значение");
                val = args[++k];
            }
            m_values[name].push_back(val);
        } else {
            throw UsageError("неизвестный параметр " + name);
        }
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
    auto [p, ec] = std::from_chars(b, e, v);
    if (text.empty() || ec != std::errc() || p != e || v < min || v > max)
        throw UsageError(option + ": ожидается целое число от " + std::to_string(min) + " до " +
                         std::to_string(max) + ", получено «" + text + "»");
    return v;
}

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

void Args::requirePositional(std::size_t n, const std::string& what) const {
    if (m_positional.size() < n) throw UsageError("не указан " + what);
    for (std::size_t k = 0; k < n; ++k)  // "" from an empty shell variable names nothing
        if (m_positional[k].empty()) throw UsageError("не указан " + what);
    if (m_positional.size() > n) throw UsageError("лишний аргумент «" + m_positional[n] + "»");
}

}  // namespace vocarta::cli
