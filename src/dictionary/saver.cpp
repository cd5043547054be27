// The saver: the own-format file "Vocarta_" + version + ".dic" and the additions log trailer.
#include <filesystem>

#include "dictionary/dictionary.h"
#include "text/cp1251.h"
#include "text/error.h"
#include "text/line_writer.h"

namespace vocarta::dictionary {

namespace {
struct SaverTexts {
    std::string header = text::cp("# Словарь программы Vocarta=ве<рсия словаря< ");
    std::string sections[5] = {text::cp("# ГЛЮЧНЫЕ СЛОВА"), text::cp("# СЛОВОСОЧЕТАНИЯ"),
                               text::cp("# НАЗВАНИЯ И ИМЕНА"), text::cp("# ИСКЛЮЧЕНИЯ"),
                               text::cp("# ОБЩИЕ ПРАВИЛА")};
    std::string added = text::cp("______Добавлены в Vocarta_");
};

const SaverTexts& saverTexts() {
    static const SaverTexts t;
    return t;
}
}  // namespace

std::string Dictionary::savePath(const std::string& folder) const {
    // The version becomes part of a file name: a "/" would lead into another folder and a NUL
    // would cut the name short, and cp1251 byte 0x98 has no character to name a file with.
    // The version is also the end of the header line: a line break would split it.
    if (version.find_first_of(std::string("/\0\x98\r\n", 5)) != std::string::npos)
        throw Error("Словарь не сохранён: версия словаря «" + text::cp1251ToUtf8(version) +
                    "» не может быть частью имени файла (в ней есть «/» или недопустимый знак).");
    std::string dir = folder.empty() ? std::string(".") : folder;
    return (std::filesystem::path(dir) / ("Vocarta_" + text::cp1251ToUtf8(version) + ".dic"))
        .string();
}

std::string Dictionary::save(const std::string& folder) const {
    const std::string path = savePath(folder);
    const std::string logPath =
        (std::filesystem::path(folder.empty() ? std::string(".") : folder) / kAdditionsLogName)
            .string();
    const SaverTexts& t = saverTexts();
    try {
        text::LineWriter out(path, text::LineWriter::Mode::Atomic);
        out.writeLine(t.header + version);
        for (int n = kFirstBlock; n <= kLastBlock; ++n) {
            out.writeLine(t.sections[n - kFirstBlock]);
            const auto& entries = block(n).entries();
            for (auto it = entries.rbegin(); it != entries.rend(); ++it)
                if (!it->empty()) out.writeLine(*it);
        }
        // Open the log before the dictionary is renamed into place, so that a log that
        // cannot be written stops the save with nothing written.
        text::LineWriter log(logPath, text::LineWriter::Mode::Append);
        out.commit();
        log.writeLine(t.added + version + "______");
        log.writeLine(std::string(33, '='));
        log.commit();
    } catch (const Error& e) {
        throw Error(std::string("Словарь не сохранён. ") + e.what());
    }
    return path;
}

}  // namespace vocarta::dictionary
