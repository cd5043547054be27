#pragma once
// Bytes of an outside file (settings, dictionary, resume file) quoted in a message: cp1251
// in UTF-8 with control characters (tab aside) shown as "?", so that no terminal escape
// sequence reaches the terminal or the window's status box.
#include <string>
#include <string_view>

namespace vocarta::text {

std::string shownText(std::string_view cp1251);

}  // namespace vocarta::text
