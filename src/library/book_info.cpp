/*
 * Gathers what the library shows about one book and deletes a book's file. Selecting a book joins
 * folder and file name, then goes through the full-path function, which reads the preview, takes
 * the size and derives the sounding time from it. A book that cannot be read is reported inside
 * the result, while speeds with no positive sum, or a failed deletion, throw. No state is kept
 * between calls, though number formatting depends on the process locale.
 */
#include "library/book_info.h"

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <locale>
#include <system_error>

#include "conversion/job_parameters.h"
#include "library/preview.h"
#include "text/error.h"
#include "text/line_reader.h"
#include "text/system_error.h"

namespace vocarta::library {

namespace fs = std::filesystem;

double soundingHours(std::uint64_t size, const Speeds& speeds) {
    // Whole-number sum, then two real divisions, as the estimate has always been taken.
    long long sum = static_cast<long long>(speeds.narration) + speeds.speech + speeds.author;
    // Only the sum is checked, so a zero or negative speed passes if the others outweigh it. With
    // the default speeds the sum is 422, and 548600 bytes give 1300, then 10 hours.
    if (sum <= 0)
        throw Error("Сумма трёх скоростей речи должна быть больше нуля, получено " +
                    std::to_string(sum));
    return static_cast<double>(size) / static_cast<double>(sum) / 130.0;
}

std::string soundingEstimate(std::uint64_t size, const Speeds& speeds,
                             std::string_view decimalSeparator) {
    const double hours = soundingHours(size, speeds);
    char buf[64];
    // %G switches to an exponent below 0.0001: one byte at the default speeds comes out as about
    // 1.82E-05. A whole result such as 10 has no separator to replace.
    std::snprintf(buf, sizeof buf, "%.15G", hours);
    // snprintf follows the C locale; normalise to "." first, then put the wanted separator.
    std::string text = buf;
    std::string_view cDot = std::localeconv()->decimal_point;
    if (auto p = text.find(cDot); !cDot.empty() && cDot != "." && p != std::string::npos)
        text.replace(p, cDot.size(), ".");
    if (auto p = text.find('.'); p != std::string::npos) text.replace(p, 1, decimalSeparator);
    return text;
}

std::string localeDecimalSeparator() {
    char cpp = std::use_facet<std::numpunct<char>>(std::locale()).decimal_point();
    // "." is also what the classic locale reports, so it counts as "not set" and the C locale is
    // asked next.
    if (cpp != '.') return std::string(1, cpp);
    const std::lconv* lc = std::localeconv();
    if (lc && lc->decimal_point && *lc->decimal_point) return lc->decimal_point;
    return ".";
}

BookInfo bookInfo(const std::string& bookPath, const Speeds& speeds,
                  std::string_view decimalSeparator) {
    BookInfo info;
    info.bookPath = bookPath;
    info.bookName = conversion::titleFromFileName(fs::path(bookPath).filename().string());
    info.recodeCaption = "Записать " + info.bookName + ".WIN";
    info.preparedChars = 0;

    auto preview = readPreview(bookPath);
    info.preview = std::move(preview.lines);
    info.error = std::move(preview.error);
    try {
        info.size = text::fileSize(bookPath);
    } catch (const Error& e) {
        // The preview's error came first and is kept. Size 0 makes the estimate and seconds come
        // out as zero.
        if (info.error.empty()) info.error = e.what();
        info.size = 0;
    }
    info.fileSize = info.size;
    info.estimate = soundingEstimate(info.size, speeds, decimalSeparator);
    info.soundingSeconds = soundingHours(info.size, speeds) * 3600;
    info.bookProgressMaximum = info.size > 0 ? static_cast<std::int64_t>(info.size) : 1;
    return info;
}

BookInfo selectBook(const std::string& folder, const std::string& fileName, const Speeds& speeds,
                    std::string_view decimalSeparator) {
    BookInfo info = bookInfo((fs::path(folder) / fileName).string(), speeds, decimalSeparator);
    // The title comes from the clicked name itself, whatever the folder looks like.
    info.bookName = conversion::titleFromFileName(fileName);
    info.recodeCaption = "Записать " + info.bookName + ".WIN";
    return info;
}

BookInfo selectBook(const std::string& folder, const std::string& fileName, const Speeds& speeds) {
    return selectBook(folder, fileName, speeds, localeDecimalSeparator());
}

void deleteBook(const std::string& bookPath) {
    if (bookPath.empty()) throw Error("Книга не выбрана: удалять нечего");
    std::error_code ec;
    // The link itself is examined, not its target: a link to a folder passes the folder check and
    // only the link is removed.
    auto st = fs::symlink_status(bookPath, ec);
    if (ec || !fs::exists(st))
        throw Error("Файл «" + bookPath + "» не найден: возможно, он уже удалён");
    // Needed because fs::remove would delete an empty folder.
    if (fs::is_directory(st))
        throw Error("«" + bookPath + "» — это папка, а не книга; ничего не удалено");
    // remove() returns false without an error code if the file vanished after the check above.
    if (!fs::remove(bookPath, ec) || ec)
        throw Error("Не удалось удалить файл «" + bookPath +
                    "»: " + (ec ? systemErrorText(ec) : std::string("файл не найден")));
}

}  // namespace vocarta::library
