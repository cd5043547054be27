// batch takes a folder's books by the import's own list of book files, and reads the chunk
// files of a book folder by the conversion's rule: an .xhtml book is voiced, and a file
// whose name only looks like a chunk's does not stop the batch.
#include <gtest/gtest.h>

#include <filesystem>

#include "conversion/audio_duration.h"
#include "support/test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

TEST(BatchBookNames, XhtmlIsABookAndAnOddNumberedFileIsNoChunk) {
    TempDir d;
    fs::create_directories(d.file("lib"));
    writeFile(d.file("lib/Страница.xhtml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><html "
              "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Страница</title></head><body>"
              "<p>Утром он вышел из дома и пошёл к реке.</p></body></html>");
    writeCp1251Lines(d.file("lib/Заметка.txt"), {"Вечером пошёл дождь, и все вернулись домой."});
    // Digits only, but far beyond any chunk number (and any int).
    fs::create_directories(d.file("Заметка"));
    writeFile(d.file("Заметка/99999999999.mp3"), "not audio");

    auto r = runCommand({cliPath(), "batch", "lib", "--minutes", "1"}, d.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("внутренняя ошибка"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("книг озвучено 2, пропущено (уже были) 0, с ошибками 0"),
              std::string::npos)
        << r.out;
    EXPECT_GT(conversion::mp3Seconds(d.file("Страница/0001.mp3")), 0.5);
    EXPECT_GT(conversion::mp3Seconds(d.file("Заметка/0001.mp3")), 0.5);
    // Not a chunk: it stays the user's file in the book folder, not part of an old cut.
    EXPECT_EQ(readFile(d.file("Заметка/99999999999.mp3")), "not audio");
}

}  // namespace
}  // namespace vocarta::testing
