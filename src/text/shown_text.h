#pragma once
// Bytes of an outside file (settings, dictionary, resume file) quoted in a message: cp1251
// in UTF-8 with control characters (tab aside) shown as "?", so that no terminal escape
// sequence reaches the terminal or the window's status box.
#include <string>
#include <string_view>

namespace vocarta::text {

std::string shownText(std::string_view cp1251);

// Output of another program (an encoder's log) as a message may quote it: terminal control
// sequences (colours, "clear to end of line", cursor moves, window titles) and the other
// control characters left out, tabs and line ends kept. Bytes in, the same bytes less those.
std::string withoutTerminalControls(std::string_view output);

}  // namespace vocarta::text
