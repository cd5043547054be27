// vocarta-cli say with a file that is not in Windows-1251.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vocarta::testing {

TEST(SayFile, WarnsWhenTheFileIsNotWindows1251) {
    TempDir d;
    writeFile(d.file("utf.txt"), "Мороз и солнце; день чудесный!\r\n");
    writeCp1251Lines(d.file("cp.txt"), {"Мороз и солнце; день чудесный!"});
    auto r = runCommand({cliPath(), "say", "--phonemes", "-f", d.file("utf.txt")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("--from utf8"), std::string::npos) << r.err;
    r = runCommand({cliPath(), "say", "--phonemes", "-f", d.file("cp.txt")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

}  // namespace vocarta::testing

namespace vocarta::testing {

// Rules that would grow the typed text past its bound are left out, and the run says which.
TEST(SayText, ARuleGrowingTheTextPastItsBoundIsNamed) {
    TempDir d;
    writeCp1251Lines(d.file("рост.dic"), std::vector<std::string>(25, "*а*=аа"));
    auto r = runCommand({cliPath(), "say", "--phonemes", "--dict", d.file("рост.dic"), "мама"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("«а=аа»"), std::string::npos) << r.err;
}

}  // namespace vocarta::testing
