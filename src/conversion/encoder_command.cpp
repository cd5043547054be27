/*
 * Finds the MP3 encoder program, builds its command for one chunk and decides whether the user
 * must approve it first. resolveEncoder turns the configured text into a program path or throws,
 * with findOnPath doing the lookup. checkEncoder wraps that for a face that wants an answer
 * without an exception, and its EncoderCheck then feeds the question, the notice and
 * declineEncoder. encoderCommand works on its own from the paths it is given, and no state is kept
 * between calls.
 */
#include "conversion/encoder_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "text/error.h"

namespace vocarta::conversion {

// Reads the text once, flipping `quoted` at each double quote. For example, a"b c"d "" gives two
// words: ab cd and an empty one.
std::vector<std::string> splitEncoderOptions(const std::string& options) {
    std::vector<std::string> words;
    std::string word;
    // `inWord` is kept apart from `word` because a quoted empty word has begun although it holds
    // no characters; testing word.empty() would lose it.
    bool inWord = false, quoted = false;
    for (char c : options) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no blank after it, so it is stored here; this also keeps the text of an
    // unclosed quote.
    if (inWord) words.push_back(word);
    return words;
}

std::string lameLine(const std::string& encoder, const std::string& options, const std::string& wav,
                     const std::string& mp3) {
    return "\"" + encoder + "\"" + options + "\"" + wav + "\" \"" + mp3 + "\"";
}

EncoderCommand encoderCommand(const std::string& encoder, const std::string& options,
                              const std::string& wav, const std::string& mp3) {
    EncoderCommand c;
    c.line = lameLine(encoder, options, wav, mp3);
    c.argv.push_back(encoder);
    // Only the options are split. The encoder and both file paths go in whole, so blanks in them
    // never make extra arguments.
    for (auto& w : splitEncoderOptions(options)) c.argv.push_back(w);
    c.argv.push_back(wav);
    c.argv.push_back(mp3);
    return c;
}

namespace {
// stat follows links, so a link to a program passes. The regular file test is needed because
// directories usually carry the execute bit too.
bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// Tries the PATH folders in order and returns the first match. An unset or empty PATH falls back
// to three usual folders.
std::string searchPath(const std::string& name) {
    const char* env = std::getenv("PATH");
    std::string_view path = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        std::size_t colon = path.find(':');
        std::string_view dir = path.substr(0, colon);
        // An empty entry means the current folder, as in a shell: "/a::/b" is tried as /a, then
        // ".", then /b.
        std::filesystem::path candidate =
            dir.empty() ? std::filesystem::path(".") : std::filesystem::path(dir);
        candidate /= name;
        if (isExecutableFile(candidate.string())) return candidate.string();
        // The end is tested after the candidate, so the last entry, which has no colon behind it,
        // is still tried.
        if (colon == std::string_view::npos) break;
        path.remove_prefix(colon + 1);
    }
    return {};
}
}  // namespace

std::string findOnPath(const std::string& name) {
    if (name.find('/') != std::string::npos) return isExecutableFile(name) ? name : std::string();
    return searchPath(name);
}

std::string resolveEncoder(const std::string& configured) {
    if (configured.empty()) {
        std::string found = findOnPath(kDefaultEncoderName);
        if (found.empty())
            throw Error(
                "MP3-кодировщик не найден: программа «lame» не установлена "
                "(пакет lame) и другой кодировщик не указан");
        return found;
    }
    if (configured.find('/') == std::string::npos) {
        std::string found = findOnPath(configured);
        if (found.empty()) throw Error("MP3-кодировщик «" + configured + "» не найден в PATH");
        return found;
    }
    // A path with a slash is taken as given and PATH is not consulted. The two messages tell a
    // missing file from one that exists but cannot be run, such as a folder.
    if (!isExecutableFile(configured)) {
        std::error_code ec;
        if (!std::filesystem::exists(configured, ec))
            throw Error("MP3-кодировщик «" + configured + "» не найден");
        throw Error("MP3-кодировщик «" + configured + "» не является исполняемой программой");
    }
    return configured;
}

EncoderCheck checkEncoder(const std::string& configured, EncoderSource source) {
    namespace fs = std::filesystem;
    EncoderCheck c;
    c.defaultEncoder = findOnPath(kDefaultEncoderName);
    try {
        c.program = resolveEncoder(configured);
    } catch (const Error&) {
        // `program` stays empty and `needsConsent` false here, while `defaultEncoder` is already
        // filled in.
        return c;
    }
    std::error_code ec;
    const fs::path absolute = fs::absolute(c.program, ec);
    if (!ec) c.program = absolute.lexically_normal().string();
    // Only a settings file can lead to a consent question; for the other sources the check ends
    // with the path made absolute.
    if (source != EncoderSource::SettingsFile) return c;
    // A link to lame, or lame by another spelling of its folder, is lame.
    const bool isDefault =
        !c.defaultEncoder.empty() && fs::equivalent(c.program, c.defaultEncoder, ec) && !ec;
    // A failed comparison counts as a different program, so in doubt the user is asked.
    c.needsConsent = !isDefault;
    return c;
}

// The text after «Нет» must match what declineEncoder does: without a default encoder it throws,
// otherwise it hands back the lame on PATH.
std::string encoderConsentQuestion(const EncoderCheck& c) {
    return "Файл настроек называет MP3-кодировщиком программу «" + c.program +
           "». Это не lame из PATH, и она будет запускаться для каждого фрагмента книги.\n\n"
           "Запустить «" +
           c.program + "»?\n«Нет» — " +
           (c.defaultEncoder.empty()
                ? std::string("озвучка не начнётся (программы lame в PATH нет)")
                : "озвучить с lame из PATH («" + c.defaultEncoder + "»)") +
           ".";
}

std::string settingsEncoderNotice(const EncoderCheck& c) {
    return "Кодировщик из файла настроек: " + c.program;
}

DeclinedEncoder declineEncoder(const EncoderCheck& c) {
    if (c.defaultEncoder.empty())
        throw Error("Озвучка не начата: кодировщик «" + c.program +
                    "» из файла настроек не подтверждён, а программы lame в PATH нет");
    return {c.defaultEncoder, "Кодировщик «" + c.program +
                                  "» из файла настроек не запущен: озвучка идёт с lame из PATH («" +
                                  c.defaultEncoder + "»)"};
}

}  // namespace vocarta::conversion
