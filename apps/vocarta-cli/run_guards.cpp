#include "run_guards.h"

#include <csignal>
#include <filesystem>

#include "text/error.h"
#include "text/system_error.h"

namespace vocarta::cli {

WorkFolder::WorkFolder(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p(path);
    if (!p.has_filename()) p = p.parent_path();  // "dir/" names "dir"
    std::vector<fs::path> missing;
    for (fs::path q = p; !q.empty() && !fs::exists(q, ec); q = q.parent_path()) {
        missing.push_back(q);
        if (q == q.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (!fs::create_directory(*it, ec) && !fs::is_directory(*it)) {
            std::string why = systemErrorText(ec);
            removeMade();
            throw vocarta::Error("Не удалось создать рабочий каталог «" + path + "»: " + why);
        }
        m_made.push_back(it->string());
    }
    if (!fs::is_directory(p, ec))
        throw vocarta::Error("Рабочий каталог «" + path + "» — не каталог");
}

WorkFolder::~WorkFolder() {
    removeMade();
}

void WorkFolder::removeMade() {
    // Only empty folders go: remove() refuses the others.
    std::error_code ec;
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
        if (!m_keep) std::filesystem::remove(*it, ec);
    m_made.clear();
}

namespace {

std::atomic<bool>* g_interruptFlag = nullptr;
struct sigaction g_oldInt, g_oldTerm;

extern "C" void onInterrupt(int) {
    if (g_interruptFlag) g_interruptFlag->store(true);
}

}  // namespace

InterruptGuard::InterruptGuard(std::atomic<bool>& flag) {
    g_interruptFlag = &flag;
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    // The second signal takes its usual course. SA_RESTART: a read or write the signal
    // interrupts goes on, so a stop is a stop and never a failed system call.
    sa.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &sa, &g_oldInt);
    sigaction(SIGTERM, &sa, &g_oldTerm);
}

InterruptGuard::~InterruptGuard() {
    sigaction(SIGINT, &g_oldInt, nullptr);
    sigaction(SIGTERM, &g_oldTerm, nullptr);
    g_interruptFlag = nullptr;
}

}  // namespace vocarta::cli
