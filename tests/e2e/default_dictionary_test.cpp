// The default stress dictionary: used when no dictionary is chosen, not with --no-dict,
// replaced by --dict, and joined after --dict with --with-default-dict, where the user's
// rules decide the words they name.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

TEST(DefaultDictionary, UsedUnlessAnotherIsNamedOrItIsTurnedOff) {
    TempDir d;
    writeCp1251Lines(d.file("Книга.txt"), {"Он сказал себе и тебе, что стола нет."});
    writeCp1251Lines(d.file("мой.dic"), {"себе=се<бе"});
    struct Case {
        std::vector<std::string> options;
        std::string expected;  // in the chunk text
        bool defaultNamed;     // the run says it uses the default
    } cases[] = {
        {{}, "Он сказа<л себе< и тебе< , что стола< нет .", true},
        {{"--no-dict"}, "Он сказал себе и тебе , что стола нет .", false},
        {{"--dict", d.file("мой.dic")}, "Он сказал се<бе и тебе , что стола нет .", false},
        {{"--dict", d.file("мой.dic"), "--with-default-dict"},
         "Он сказа<л се<бе и тебе< , что стола< нет .",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        std::vector<std::string> argv = {cliPath(), "prepare", d.file("Книга.txt")};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        auto r = runCommand(argv, d.str());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::string text;
        for (const auto& l : readCp1251Lines(d.file("Книга/0001.txt"))) text += l + "\n";
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        EXPECT_EQ(r.err.find("Словарь ударений по умолчанию: " VOCARTA_SOURCE_DIR
                             "/data/dictionaries/stress-ru.dic") != std::string::npos,
                  c.defaultNamed)
            << r.err;
    }
    auto r = runCommand(
        {cliPath(), "prepare", d.file("Книга.txt"), "--no-dict", "--dict", d.file("мой.dic")},
        d.str());
    EXPECT_EQ(r.exitCode, 2) << r.err;
}

TEST(DefaultDictionary, SayStressesTheTypedTextWithIt) {
    struct Case {
        std::vector<std::string> options;
        bool stressedOnTheLastVowel;
    } cases[] = {{{}, true}, {{"--no-dict"}, false}};
    for (const auto& c : cases) {
        std::vector<std::string> argv = {cliPath(), "say", "--phonemes"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.push_back("Скажи себе.");
        auto r = runCommand(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // eSpeak alone says «се́бе»; the dictionary moves the stress to the end.
        EXPECT_EQ(r.out.find("b|;|'e") != std::string::npos, c.stressedOnTheLastVowel) << r.out;
    }
}

}  // namespace
}  // namespace vocarta::testing
