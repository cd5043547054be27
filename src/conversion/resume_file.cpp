/*
 * Writes and reads the small file from which an interrupted conversion continues. Text is UTF-8 in
 * memory and cp1251 on disk, and fields are checked on the way out because the reader finds them
 * purely by line number. Writing goes through a staged file that takes its place only on commit.
 */
#include "conversion/resume_file.h"

#include <charconv>
#include <filesystem>
#include <string_view>

#include "conversion/conversion_state.h"
#include "text/cp1251.h"
#include "text/error.h"
#include "text/input_file.h"
#include "text/line_reader.h"
#include "text/line_writer.h"
#include "text/shown_text.h"

namespace vocarta::conversion {

namespace {

constexpr std::uint64_t kMaxResumeFileBytes = 64 * 1024;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

int parseNumberLine(const std::string& path, int lineNo, const std::string& line) {
    std::string_view s(line);
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars accepts a minus sign, so that is refused separately. The end test rejects "12a",
    // and the error code covers text without digits and numbers too large for int; " 12 " gives 12
    // and zero passes.
    if (s.empty() || s.front() == '-' || ec != std::errc() || p != s.data() + s.size())
        throw Error("Файл продолжения «" + path + "» испорчен: в строке " + std::to_string(lineNo) +
                    " должен стоять номер фрагмента, а там «" + text::shownText(line) + "»");
    return v;
}

std::string fieldLine(const std::string& utf8, const std::string& what) {
    std::string line = text::utf8ToCp1251Strict(utf8, what);
    if (line.find_first_of("\r\n") != std::string::npos)
        throw Error("В файл продолжения нельзя записать " + what + " «" + utf8 +
                    "»: в нём есть перевод строки");
    return line;
}

}  // namespace

void checkResumeFields(const std::string& Dest, const std::string& bookName) {
    // The converted lines are thrown away; the calls matter only for the errors they raise.
    fieldLine(Dest, "путь к рабочему каталогу");
    fieldLine(bookName, "название книги");
}

std::unique_ptr<text::LineWriter> stageResumeFile(const ResumePoint& point,
                                                  const std::string& path) {
    // Convert first: nothing is written when a path cannot go into the file.
    std::string dest = fieldLine(point.Dest, "путь к рабочему каталогу");
    std::string title = fieldLine(point.bookName, "название книги");
    std::string cut = fieldLine(point.cut, "номер нарезки");
    // Nothing reaches the final path until the caller calls commit() on the returned writer.
    auto out = std::make_unique<text::LineWriter>(path, text::LineWriter::Mode::Atomic);
    out->writeLine(std::to_string(point.start));
    out->writeLine(std::to_string(point.lastChunk));
    out->writeLine(dest);
    out->writeLine(title);
    // Without a cut id no fifth line is written, not even an empty one.
    if (!cut.empty()) out->writeLine(cut);
    out->stage();
    return out;
}

void writeResumeFile(const ResumePoint& point, const std::string& path) {
    stageResumeFile(point, path)->commit();
}

ResumePoint readResumeFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        throw Error("Нет файла продолжения «" + path +
                    "»: прерванного сеанса нет, начните обработку книги заново");
    // Four short lines: anything much bigger is not a resume file, and is not read whole.
    std::fclose(text::openInputFile(path));
    // The size is checked before any line is read, so a huge file without line breaks is not
    // loaded into memory.
    if (text::fileSize(path) > kMaxResumeFileBytes)
        throw Error("Файл продолжения «" + path + "» испорчен: в нём " +
                    std::to_string(text::fileSize(path)) + " байт, а должно быть четыре строки");
    text::LineReader in(path);
    std::string lines[4];
    // `k` is also the number of lines already read: if the third is missing, the message says 2 of
    // four.
    for (int k = 0; k < 4; ++k)
        if (!in.next(lines[k]))
            throw Error("Файл продолжения «" + path + "» неполон: в нём " + std::to_string(k) +
                        " строк(и) из четырёх");
    ResumePoint p;
    p.start = parseNumberLine(path, 1, lines[0]);
    p.lastChunk = parseNumberLine(path, 2, lines[1]);
    p.Dest = text::cp1251ToUtf8(lines[2]);
    p.bookName = text::cp1251ToUtf8(lines[3]);
    checkTitle(p.bookName);
    // A missing fifth line is no error; `cut` then stays empty, as it does for a line of blanks
    // only.
    if (std::string cut; in.next(cut)) {
        std::string_view v(cut);
        while (!v.empty() && isBlank(v.front())) v.remove_prefix(1);
        while (!v.empty() && isBlank(v.back())) v.remove_suffix(1);
        p.cut = std::string(v);
    }
    return p;
}

}  // namespace vocarta::conversion
