// What `vocarta-cli say --phonemes` shows a listener will hear for words a book prints
// without «ё» and for one-letter words (sentences of the corpus books).
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vocarta {
namespace {

using testing::cliPath;
using testing::runCommand;
using testing::RunResult;

std::string sayPhonemes(const std::vector<std::string>& args) {
    std::vector<std::string> line = {cliPath(), "say", "--phonemes"};
    line.insert(line.end(), args.begin(), args.end());
    RunResult r = runCommand(line);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

TEST(SayReading, RestoresYoAndSpeaksOneLetterWordsAsSounds) {
    // Chekhov, «Драма на охоте»: «я поднялся и пошел к окну.»
    EXPECT_EQ(sayPhonemes({"пошел к окну"}), "p|V|S|'o|l k V|k|n|'u\n");
    // Dostoevsky, «Бесы»: «еще», «ее» and «идет» as printed, read with «ё».
    EXPECT_EQ(sayPhonemes({"еще ее идет"}), sayPhonemes({"ещё её идёт"}));
    // Without the reading aids the text is spoken as printed.
    EXPECT_EQ(sayPhonemes({"--no-normalise", "еще"}), "j|I|S;|'e\n");
}

}  // namespace
}  // namespace vocarta
