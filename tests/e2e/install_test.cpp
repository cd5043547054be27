// Installation into a temporary prefix: the programs, their data, the desktop entry, the
// manual page and the completion land in place, and the installed vocarta-cli, moved to
// another folder, converts the sample with the data it finds beside itself.
#include <gtest/gtest.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <filesystem>

#include "support/test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

std::string album(const std::string& mp3) {
    TagLib::MPEG::File f(mp3.c_str(), false);
    return f.hasID3v2Tag() ? f.ID3v2Tag()->album().to8Bit(true) : std::string();
}

TEST(Install, TheInstalledProgramWorksFromWhereverThePrefixIsMoved) {
    const fs::path build = fs::path(cliPath()).parent_path().parent_path();
    TempDir t;
    const std::string prefix = t.file("prefix");
    auto r = runCommand({"cmake", "--install", build.string(), "--prefix", prefix});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

    std::vector<std::string> expected = {
        "bin/vocarta-cli",
        "share/vocarta/dictionaries/stress-ru.dic",
        "share/vocarta/dictionaries/README.md",
        "share/applications/vocarta.desktop",
        "share/icons/hicolor/scalable/apps/vocarta.svg",
        "share/bash-completion/completions/vocarta-cli",
        "share/doc/vocarta/LICENSE",
    };
    if (fs::exists(build / "apps/vocarta")) expected.push_back("bin/vocarta");
    if (fs::exists(build / "vocarta-cli.1")) expected.push_back("share/man/man1/vocarta-cli.1");
    for (const auto& f : expected) EXPECT_TRUE(fs::exists(prefix + "/" + f)) << f;
    // The file manager hands the window the book opened with it, of the types it reads.
    const std::string desktop = readFile(prefix + "/share/applications/vocarta.desktop");
    EXPECT_NE(desktop.find("Exec=vocarta %f\n"), std::string::npos);
    EXPECT_NE(desktop.find("MimeType=text/plain;application/x-fictionbook+xml;"
                           "application/epub+zip;text/html;\n"),
              std::string::npos);

    // Moved elsewhere, run from a folder of its own: only the moved tree can supply the data.
    const std::string moved = t.file("elsewhere/vocarta");
    fs::create_directories(t.file("elsewhere"));
    fs::rename(prefix, moved);
    fs::create_directories(t.file("run"));
    // The sample's opening pages: a book of one chunk is all this needs.
    const std::string sample = readFile(VOCARTA_SOURCE_DIR "/samples/sample.txt");
    writeFile(t.file("run/sample.txt"), sample.substr(0, sample.find('\n', 2500) + 1));
    r = runCommand({moved + "/bin/vocarta-cli", "convert", "sample.txt", "--minutes", "5"},
                   t.file("run"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("Словарь ударений по умолчанию: " + moved +
                         "/share/vocarta/dictionaries/stress-ru.dic"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find(VOCARTA_SOURCE_DIR), std::string::npos) << r.err;
    EXPECT_EQ(album(t.file("run/sample/0001.mp3")), "sample");
    EXPECT_TRUE(fs::exists(t.file("run/sample/sample.m3u8")));
}

TEST(Install, BashCompletesCommandsAndTheirOptionsFromTheProgramsHelp) {
    if (!fs::exists("/usr/share/bash-completion/bash_completion"))
        GTEST_SKIP() << "bash-completion is not installed";
    const std::string dir = fs::path(cliPath()).parent_path().string();
    struct Case {
        std::string line;
        std::string expected;
    } cases[] = {
        {"vocarta-cli con", "convert continue"},
        {"vocarta-cli m4", "m4b"},  // a command with a digit in its name
        {"vocarta-cli convert --no-", "--no-dict --no-normalise --no-trim-tails"},
        {"vocarta-cli recode x --from k", "koi"},
    };
    for (const auto& c : cases) {
        const std::string script =
            "source /usr/share/bash-completion/bash_completion; source " VOCARTA_SOURCE_DIR
            "/data/desktop/vocarta-cli.bash-completion; PATH=" +
            dir + ":$PATH; COMP_LINE='" + c.line +
            "'; COMP_POINT=${#COMP_LINE}; read -ra COMP_WORDS <<< \"$COMP_LINE\"; "
            "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _vocarta_cli; echo \"${COMPREPLY[*]}\"";
        auto r = runCommand({"bash", "-c", script});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.expected + "\n") << c.line;
    }
}

}  // namespace
}  // namespace vocarta::testing
