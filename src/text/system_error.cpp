/*
 * Turns errno values into fixed Russian phrases through one switch; codes that mean the same to
 * the user share a phrase. The error_code form goes through the same switch when the code's
 * category uses errno numbering.
 */
#include "text/system_error.h"

#include <cerrno>

namespace vocarta {

std::string systemErrorText(int errnum) {
    switch (errnum) {
        // Zero means that no error was recorded, so a failure reported with it has no reason to
        // name.
        case 0:
            return "причина неизвестна";
        case ENOENT:
            return "нет такого файла или папки";
        case ENOTDIR:
            return "часть пути — не папка";
        case EISDIR:
            return "это папка";
        case EACCES:
        case EPERM:
            return "нет прав доступа";
        case EROFS:
            return "файловая система только для чтения";
        case ENOSPC:
            return "на диске нет места";
        case EDQUOT:
            return "исчерпана дисковая квота";
        case EFBIG:
            return "файл слишком велик";
        case EEXIST:
            return "файл уже существует";
        case ENOTEMPTY:
            return "папка не пуста";
        case ENAMETOOLONG:
            return "слишком длинное имя";
        case ELOOP:
            return "слишком много символических ссылок";
        case EMFILE:
        case ENFILE:
            return "открыто слишком много файлов";
        case EIO:
            return "ошибка ввода-вывода";
        case EBUSY:
        case ETXTBSY:
            return "файл занят";
        case EXDEV:
            return "файлы на разных дисках";
        case EINVAL:
            return "недопустимое значение";
        case ENOMEM:
            return "не хватает памяти";
        case ENODEV:
        case ENXIO:
            return "нет такого устройства";
        // On Linux ENOTSUP has the same value, so a separate case for it would not compile.
        case EOPNOTSUPP:
            return "действие не поддерживается для этого файла";
        case ESPIPE:
            return "это не обычный файл";
        default:
            return "системная ошибка " + std::to_string(errnum);
    }
}

std::string systemErrorText(const std::error_code& ec) {
    // Numbers of other categories have their own meaning and would pick a wrong phrase here, so
    // those codes fall back to the category's own message.
    if (ec.category() == std::generic_category() || ec.category() == std::system_category())
        return systemErrorText(ec.value());
    return ec.message();
}

}  // namespace vocarta
