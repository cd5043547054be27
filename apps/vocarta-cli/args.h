#pragma once
// A small argument parser with Russian messages. Options are "--name VALUE" or
// "--name=VALUE"; flags take no value; "-o" style short names are allowed as aliases.
// Anything that does not start with "-" (or comes after "--") is positional.
// Every problem throws UsageError naming the option and its allowed range.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "command.h"

namespace vocarta::cli {

class Args {
  public:
    // `valueOptions`: options that take a value; `flags`: options that take none.
    // Names include the dashes ("--minutes", "-o").
    Args(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
         const std::set<std::string>& flags);

    const std::vector<std::string>& positional() const { return m_positional; }
    bool flag(const std::string& name) const { return m_flags.count(name) > 0; }
    bool has(const std::string& name) const { return m_values.count(name) > 0; }
    // Last value given for the option.
    std::optional<std::string> value(const std::string& name) const;
    // Every value given, in order (repeatable options).
    std::vector<std::string> values(const std::string& name) const;

    // Whole number within [min, max]; `fallback` when the option is absent.
    int intValue(const std::string& name, int fallback, int min, int max) const;
    // "N,N,N": three whole numbers, each within [min, max].
    std::optional<std::vector<int>> intList(const std::string& name, std::size_t count, int min,
                                            int max) const;

    // Requires exactly `n` positional arguments, naming them in the message.
    void requirePositional(std::size_t n, const std::string& what) const;

    // The options every command takes (-q, --quiet, -v, --verbose) that stood alone among
    // the arguments, not as another option's value nor after "--".
    const std::set<std::string>& commonFlags() const { return m_commonFlags; }

  private:
    std::vector<std::string> m_positional;
    std::map<std::string, std::vector<std::string>> m_values;
    std::set<std::string> m_flags;
    std::set<std::string> m_commonFlags;
};

// While one exists, the first Args made reads its arguments and then throws ArgsRead with
// the common flags it found instead of returning, so that the dispatcher learns them from a
// command's own option table before the command runs.
struct ArgsRead {
    std::set<std::string> commonFlags;
};
class ArgsReadOnly {
  public:
    ArgsReadOnly();
    ~ArgsReadOnly();
    ArgsReadOnly(const ArgsReadOnly&) = delete;
    ArgsReadOnly& operator=(const ArgsReadOnly&) = delete;
};

// -q, --quiet, -v, --verbose.
bool isCommonFlag(const std::string& arg);

int parseIntInRange(const std::string& option, const std::string& text, int min, int max);

// Of `known`, the name `given` was most likely meant as (a slip of a key or two, a prefix);
// empty when none is near enough.
std::string nearestName(const std::string& given, const std::vector<std::string>& known);

}  // namespace vocarta::cli
