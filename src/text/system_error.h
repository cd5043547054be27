#pragma once
// Russian text of a system error. The C library's own texts are English whatever the
// user's language, and every message of the program is Russian.
#include <string>
#include <system_error>

namespace vocarta {

// The reason for an errno value ("нет такого файла или папки"); an unusual value gives
// "системная ошибка N".
std::string systemErrorText(int errnum);

// The same for an error code of the file-system library.
std::string systemErrorText(const std::error_code& ec);

}  // namespace vocarta
