// What an atomic write killed halfway leaves beside its file is found by the writer's own
// naming, and nothing else in the folder is touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "support/test_support.h"
#include "text/line_writer.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

TEST(TemporaryCopies, AKilledWritesCopiesGoAndEverythingElseStays) {
    TempDir d;
    // The copy a writer killed before its commit leaves: ".<name>." and six letters or digits.
    writeFile(d.file("..vocarta-voiced.AbC123"), "half");
    for (const char* keep : {".vocarta-voiced", "..vocarta-voiced.tagging", "chapters.json",
                             ".chapters.json.Xy12Zq", "0001.mp3"})
        writeFile(d.file(keep), "x");
    text::removeTemporaryCopies(d.file(".vocarta-voiced"));
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(d.path())) names.insert(e.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{".vocarta-voiced", "..vocarta-voiced.tagging",
                                            "chapters.json", ".chapters.json.Xy12Zq", "0001.mp3"}));
}

}  // namespace
}  // namespace vocarta::testing
