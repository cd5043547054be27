// A file that is no dictionary (a picture, a program picked by mistake) is refused by the
// one load the window and the command line share, and the dictionary in memory stays.
#include <gtest/gtest.h>

#include "dictionary/dictionary.h"
#include "settings/default_dictionary.h"
#include "support/test_support.h"
#include "text/error.h"

namespace vocarta::testing {
namespace {

TEST(DictionaryRefusal, AFileThatIsNoDictionaryLeavesTheLoadedOneAsItWas) {
    TempDir d;
    writeCp1251Lines(d.file("good.dic"), {"замок=за<мок"});
    writeFile(d.file("picture.dic"), std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    writeCp1251Lines(d.file("book.dic"), {"Глава первая", "", "Он шёл по дороге."});
    dictionary::Dictionary dict;
    settings::loadDictionaryFile(dict, d.file("good.dic"), false);
    const std::string before = dict.loadedPath;
    for (const char* bad : {"picture.dic", "book.dic"}) {
        for (bool merge : {false, true}) {
            try {
                settings::loadDictionaryFile(dict, d.file(bad), merge);
                ADD_FAILURE() << bad << " was loaded";
            } catch (const Error& e) {
                EXPECT_NE(std::string(e.what()).find("не похож на словарь"), std::string::npos)
                    << e.what();
            }
            EXPECT_EQ(dict.loadedPath, before) << bad;
        }
    }
}

}  // namespace
}  // namespace vocarta::testing
