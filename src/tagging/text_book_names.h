#pragma once
// The author and the title a plain-text book names on its first lines, for its tags: a text
// book has no metadata of its own.
#include <optional>
#include <string>

namespace vocarta::tagging {

struct TextBookNames {
    std::string author;  // UTF-8
    std::string title;   // UTF-8, as written
};

// Reads the first lines of the Windows-1251 text `path`. Only when they clearly are an author
// and a title (see the rule in text_book_names.cpp) are they returned; otherwise, and when the
// file cannot be read, nothing.
std::optional<TextBookNames> namesFromFirstLines(const std::string& path);

}  // namespace vocarta::tagging
