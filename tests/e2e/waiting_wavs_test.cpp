// Speech that runs ahead of slow encoders waits for them: the WAVs on disk stay bounded by
// the number of jobs, however long the book.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "support/test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

TEST(WaitingWavs, SpeakingWaitsWhenTheEncodersLag) {
    TempDir d;
    const std::string book = writeFixtureBook(d.str(), "Длинная", 6);
    // The encoders of the first three chunks hold on for three seconds, noting how many
    // WAVs their folder holds every tenth of a second; the others note it once and go on.
    const std::string enc = d.file("slow-lame.sh");
    const std::string note =
        "ls \"$(dirname \"$wav\")\" | grep -c '\\.wav$' >>'" + d.file("wavs.log") + "'\n";
    writeFile(enc,
              "#!/bin/sh\nfor a in \"$@\"; do wav=$mp3; mp3=$a; done\n"
              "case \"$wav\" in */000[123].wav) i=0; while [ $i -lt 30 ]; do\n" +
                  note + "sleep 0.1; i=$((i+1)); done;; esac\n" + note + "exec lame \"$@\"\n");
    fs::permissions(enc, fs::perms::owner_all);
    const int jobs = 3;
    RunResult r =
        runCommand({cliPath(), "convert", book, "--minutes", "1", "--speed", "135,135,135",
                    "--no-dict", "--jobs", std::to_string(jobs), "--encoder", enc},
                   d.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream log(readFile(d.file("wavs.log")));
    int most = 0;
    for (int n; log >> n;) most = std::max(most, n);
    ASSERT_TRUE(fs::exists(d.file("Длинная/0010.mp3"))) << "the book is long enough to lag";
    // The encoders' own WAVs and at most `jobs` more (spoken, or being spoken).
    EXPECT_LE(most, 2 * jobs) << readFile(d.file("wavs.log"));
}

}  // namespace
}  // namespace vocarta::testing
