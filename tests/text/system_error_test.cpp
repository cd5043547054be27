// System errors reach the user in Russian, never in the C library's English.
#include "text/system_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <system_error>

#include "support/test_support.h"
#include "text/error.h"
#include "text/line_reader.h"
#include "text/line_writer.h"

namespace {

// Only ASCII letters count; the bytes of Cyrillic in UTF-8 are all 0x80 or above and cannot match.
bool hasLatinLetter(const std::string& s) {
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// The part of a message after the quoted path: the reason.
std::string reason(const std::string& message) {
    // The path may hold Latin letters, as "gone.txt" does, so it is cut off before the check. The
    // closing quote stays in the result, and a message without one is returned whole.
    auto at = message.rfind("»");
    return at == std::string::npos ? message : message.substr(at);
}

}  // namespace

TEST(SystemError, ReasonsAreRussian) {
    // 0 and 9999 stand beside the real error numbers so that values without an ordinary error text
    // are covered too.
    for (int e : {0, ENOENT, ENOTDIR, EISDIR, EACCES, EROFS, ENOSPC, EOPNOTSUPP, 9999}) {
        EXPECT_FALSE(hasLatinLetter(vocarta::systemErrorText(e))) << e;
        // An empty text would pass the Latin letter check, so it is ruled out separately.
        EXPECT_FALSE(vocarta::systemErrorText(std::error_code(e, std::generic_category())).empty());
    }
    EXPECT_EQ(vocarta::systemErrorText(ENOENT),
              vocarta::systemErrorText(std::make_error_code(std::errc::no_such_file_or_directory)));
}

TEST(SystemError, FileHelpersReportInRussian) {
    vocarta::testing::TempDir dir;
    const std::string file = dir.file("book.txt");
    vocarta::testing::writeFile(file, "x");
    const std::string underFile = file + "/x.txt";  // a path through a file fails even for root
    const std::function<void()> cases[] = {
        [&] { vocarta::text::LineReader r(dir.file("gone.txt")); },
        [&] { vocarta::text::fileSize(dir.file("gone.txt")); },
        [&] { vocarta::text::LineWriter w(underFile, vocarta::text::LineWriter::Mode::Atomic); },
        [&] { vocarta::text::LineWriter w(underFile, vocarta::text::LineWriter::Mode::Direct); },
    };
    // The exception is caught by hand because its message is needed; a call that throws nothing
    // counts as a failure.
    for (const auto& run : cases) {
        try {
            run();
            ADD_FAILURE() << "no error";
        } catch (const vocarta::Error& e) {
            EXPECT_FALSE(hasLatinLetter(reason(e.what()))) << e.what();
        }
    }
}
