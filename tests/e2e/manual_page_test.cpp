// The manual page made from the help (scripts/make-man.sh): the overview's command list is a
// list, one entry for each command the help names, not one filled paragraph.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/test_support.h"

namespace vocarta::testing {
namespace {

TEST(ManualPage, TheCommandListIsAListOfEveryCommand) {
    if (!std::filesystem::exists("/usr/bin/help2man")) GTEST_SKIP() << "help2man is not installed";
    TempDir d;
    RunResult r = runCommand(
        {"bash", VOCARTA_SOURCE_DIR "/scripts/make-man.sh", cliPath(), d.file("vocarta-cli.1")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string page = readFile(d.file("vocarta-cli.1"));
    const std::string help = runCommand({cliPath(), "--help"}).out;

    // The commands the help lists: «  name — summary».
    std::istringstream lines(help);
    std::string line;
    int commands = 0;
    while (std::getline(lines, line)) {
        const std::size_t dash = line.find(" — ");
        if (line.rfind("  ", 0) != 0 || dash == std::string::npos || line[2] == '-') continue;
        const std::string name = line.substr(2, dash - 2);
        // As the page writes it: a hyphen is "\-" there.
        std::string summary;
        for (char c : line.substr(dash + std::string(" — ").size()))
            summary += c == '-' ? std::string("\\-") : std::string(1, c);
        if (name.find(' ') != std::string::npos) continue;
        ++commands;
        EXPECT_NE(page.find(".TP\n\\fB" + name + "\\fR\n"), std::string::npos) << name;
        EXPECT_NE(page.find(summary), std::string::npos) << name;
    }
    EXPECT_GE(commands, 10) << help;
    const std::size_t list = page.find(".SS \"Команды:\"\n");
    ASSERT_NE(list, std::string::npos) << page;
    EXPECT_NE(page.compare(list, 20, ".SS \"Команды:\"\n.IP"), 0) << "a filled paragraph";
}

}  // namespace
}  // namespace vocarta::testing
