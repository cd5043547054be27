#pragma once
// Text from a book or a dictionary as the terminal gets it.
#include <string>
#include <string_view>

namespace vocarta::cli {

// cp1251 bytes in UTF-8, with control characters (tab aside) shown as "?": outside input
// must not reach the terminal as control sequences.
std::string terminalText(std::string_view cp1251);

}  // namespace vocarta::cli
