// Foreign passages in corpus sentences as the program says them: in the voice of their own
// language, and a single Latin name in Russian rather than with English rules.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vocarta::testing {
namespace {

std::string phonemesOf(const std::string& utf8Text) {
    RunResult r = runCommand({cliPath(), "say", "--phonemes", "--no-dict", utf8Text});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

TEST(ForeignSpeech, PassagesAreSpokenInTheirOwnLanguage) {
    struct Case_ {
        const char* source;
        const char* sentence;
        const char* voice;  // what the phonemes of the passage begin with
    } cases[] = {
        {"pushkin_pikovaya_dama.txt",
         "— Il parait que monsieur est decidement pour les suivantes, — сказал он.", "(fr) "},
        {"chekhov_drama_na_okhote.txt", "Humanum est errare — и следователи несовершенны.",
         "(la) "},
        {"dostoevsky_besy.fb2", "Послышались гаденькие звуки Mein lieber Augustin.", "(de) "},
    };
    for (const auto& c : cases) {
        std::string out = phonemesOf(c.sentence);
        EXPECT_NE(out.find(c.voice), std::string::npos) << c.sentence << " (" << c.source << ")\n"
                                                        << out;
        EXPECT_EQ(out.find("(en)"), std::string::npos) << c.sentence << "\n" << out;
    }
}

TEST(ForeignSpeech, ASingleNameIsReadInRussian) {
    // dostoevsky_besy.fb2: «…и пристально приглядывалась к Nicolas, что то соображая…»
    EXPECT_EQ(phonemesOf("и пристально приглядывалась к Nicolas, что то соображая"),
              phonemesOf("и пристально приглядывалась к Николас, что то соображая"));
}

}  // namespace
}  // namespace vocarta::testing
