#pragma once
// The book preview: the first lines of a book as the conversion reads them (up to CR LF),
// shared by the book information and the recoded preview.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vocarta::library {

inline constexpr std::size_t kPreviewLines = 100;
// A preview row is for the eye; a book of one 10 MB line must not keep 10 MB per row.
inline constexpr std::size_t kPreviewLineBytes = 64 * 1024;

struct PreviewLines {
    std::vector<std::string> lines;
    std::string error;  // the read error that stopped the reading early; empty otherwise
};

// Reads up to `maxLines` lines of `path`, passes each through `transform` (when given) and
// keeps the first kPreviewLineBytes bytes of the result. Stops at the end of the file or at
// the first error, keeping what was read.
PreviewLines readPreview(
    const std::string& path, std::size_t maxLines = kPreviewLines,
    const std::function<std::string(std::string_view, std::size_t)>& transform = {});

}  // namespace vocarta::library
