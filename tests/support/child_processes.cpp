#include "support/child_processes.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace vocarta::testing {

std::vector<int> childProcessesOf(int parent) {
    std::vector<int> v;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(e.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // The name in parentheses may hold blanks: the fields after it are counted from its end.
        const std::size_t close = stat.rfind(')');
        int ppid = 0;
        char state = 0;
        if (close != std::string::npos &&
            std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            v.push_back(std::stoi(name));
    }
    return v;
}

}  // namespace vocarta::testing
