/*
 * Asks systemd to power the machine off and turns each handled failure into a message for the
 * user. True means only that systemctl exited with 0.
 */
#include "platform/system_shutdown.h"

#include <cstdlib>

#include "text/error.h"

namespace vocarta::platform {

bool SystemShutdown::request(std::string& why) {
    // Only the variable's presence counts; set to 0 it still refuses.
    if (std::getenv("VOCARTA_NO_SHUTDOWN")) {
        why = "Выключение компьютера запрещено переменной окружения VOCARTA_NO_SHUTDOWN";
        return false;
    }
    try {
        int pid = m_runner.start({"systemctl", "poweroff"});
        // systemctl only hands the request on; it ends within seconds.
        if (auto code = conversion::waitForEnd(m_runner, pid, 30, m_whileWaiting)) {
            if (*code == 0) return true;
            why = "Не удалось выключить компьютер: systemctl poweroff завершился с кодом " +
                  std::to_string(*code);
            return false;
        }
        // Stopped before reporting failure, so that a slow systemctl is not left running behind a
        // false result.
        m_runner.terminate(pid);
        why = "Не удалось выключить компьютер: systemctl poweroff не ответил";
    } catch (const Error& e) {
        why = std::string("Не удалось выключить компьютер: ") + e.what();
    }
    return false;
}

}  // namespace vocarta::platform
