// The default dictionary's place and how a user's dictionary joins it.
#include <gtest/gtest.h>

#include <filesystem>

#include "dictionary/dictionary.h"
#include "settings/default_dictionary.h"
#include "support/test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

TEST(DefaultDictionaryFile, FromTheBuildTreeItIsTheSourceTreesData) {
    EXPECT_EQ(settings::dataDir(), VOCARTA_SOURCE_DIR "/data");
    EXPECT_EQ(settings::defaultDictionaryPath(),
              VOCARTA_SOURCE_DIR "/data/dictionaries/stress-ru.dic");
}

TEST(DefaultDictionaryFile, TheUsersRulesDecideTheWordsTheyNameWhicheverIsLoadedFirst) {
    TempDir t;
    const std::string user = t.file("мой.dic");
    writeCp1251Lines(user, {"себе=се<бе", "$Себе=Се<бе", "новоеслово=но<воеслово"});
    const std::string def = settings::defaultDictionaryPath();
    dictionary::Dictionary alone;
    alone.load(def, false);

    struct Case {
        const char* name;
        std::vector<std::pair<std::string, bool>> loads;  // path, merge
        std::string expected;
    } cases[] = {
        {"user merged onto the default", {{def, false}, {user, true}}, " се<бе тебе< но<воеслово "},
        {"default merged after the user",
         {{user, false}, {def, true}},
         " се<бе тебе< но<воеслово "},
        {"user without merge replaces the default",
         {{def, false}, {user, false}},
         " се<бе тебе но<воеслово "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dictionary::Dictionary d;
        for (const auto& [path, merge] : c.loads) settings::loadDictionaryFile(d, path, merge);
        std::string line = cp(" себе тебе новоеслово ");
        d.applyDictionary(line);
        // «себе» is the user's, «тебе» the default's when it is there.
        EXPECT_EQ(utf8(line), c.expected);
        EXPECT_EQ(d.loadedPath, user);
    }
    // One word of the default gave way; the user's three rules joined.
    dictionary::Dictionary merged;
    settings::loadDictionaryFile(merged, def, false);
    settings::loadDictionaryFile(merged, user, true);
    EXPECT_EQ(merged.dicItem(), alone.dicItem() - 1 + 3);
}

}  // namespace
}  // namespace vocarta::testing
