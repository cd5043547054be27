// Several dictionary files read as one.
#include "dictionary/load_files.h"

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "text/error.h"

namespace vocarta::dictionary {
namespace {

using testing::TempDir;

std::vector<std::string> findsUtf8(const Dictionary& d) {
    std::vector<std::string> v;
    for (const auto& f : d.findTexts()) v.push_back(text::cp1251ToUtf8(f));
    return v;
}

TEST(LoadFiles, TheFirstReplacesAndTheRestJoin) {
    TempDir dir;
    const std::string a = dir.file("a.dic"), b = dir.file("b.dic"), c = dir.file("c.dic");
    testing::writeCp1251Lines(a, {"борода=бо<рода"});
    testing::writeCp1251Lines(b, {"замок=за<мок"});
    testing::writeCp1251Lines(c, {"облако=о<блако"});

    Dictionary d;
    d.load(c, false);  // what was in memory before
    loadFiles(d, {a, b});
    EXPECT_EQ(findsUtf8(d), (std::vector<std::string>{" борода ", " замок "}));
    EXPECT_EQ(d.loadedPath, b);

    // A file that cannot be read ends the reading; the files before it stay loaded.
    Dictionary e;
    EXPECT_THROW(loadFiles(e, {a, dir.file("missing.dic"), c}), Error);
    EXPECT_EQ(findsUtf8(e), (std::vector<std::string>{" борода "}));

    std::vector<std::pair<std::string, bool>> calls;
    loadFiles(d, {c, a, b}, [&](Dictionary&, const std::string& path, bool merge) {
        calls.emplace_back(path, merge);
    });
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, bool>>{{c, false}, {a, true}, {b, true}}));
}

}  // namespace
}  // namespace vocarta::dictionary
