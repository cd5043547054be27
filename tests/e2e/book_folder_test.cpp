// What a book folder holds, end to end: the cut it records against a resume file written for
// another cut, books of the same title in a batch, one batch at a time, an e-book whose title
// looks like a chunk's, and old cuts kept side by side however fast the book is cut again.
#include <gtest/gtest.h>
#include <signal.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

#include "conversion/conversion_state.h"
#include "conversion/resume_file.h"
#include "platform/process_runner_posix.h"
#include "support/test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kQuickVoice = {"--speed", "135,135,135", "--jobs", "3"};

std::vector<std::string> cli(std::vector<std::string> words, bool quick = false) {
    words.insert(words.begin(), cliPath());
    if (quick) words.insert(words.end(), kQuickVoice.begin(), kQuickVoice.end());
    return words;
}

int mp3sIn(const std::string& folder) {
    int n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        n += it->path().extension() == ".mp3";
    return n;
}

// The track frame of a chunk MP3: "3/10".
std::string trackOf(const std::string& mp3) {
    TagLib::MPEG::File f(mp3.c_str(), false);
    if (!f.hasID3v2Tag()) return {};
    const auto& frames = f.ID3v2Tag()->frameList("TRCK");
    return frames.isEmpty() ? std::string() : frames.front()->toString().to8Bit(true);
}

// "0003.txt": the name of a chunk's text.
bool chunkText(const std::string& name) {
    const std::size_t dot = name.find('.');
    return dot != std::string::npos && dot >= 4 && name.substr(dot) == ".txt" &&
           name.find_first_not_of("0123456789") == dot;
}

// Folders of old cuts inside `folder`, as earlier versions kept them.
std::vector<std::string> nestedOldCutsIn(const fs::path& folder) {
    std::vector<std::string> v;
    for (auto& e : fs::directory_iterator(folder))
        if (e.is_directory() && e.path().filename().string().rfind("прежняя нарезка", 0) == 0)
            v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

// The old cuts of the book folder `book`: folders beside it, «<book> (прежняя нарезка …)»;
// none is ever inside it.
std::vector<fs::path> oldCutsOf(const fs::path& book) {
    EXPECT_TRUE(nestedOldCutsIn(book).empty()) << book;
    const std::string prefix = book.filename().string() + " (прежняя нарезка ";
    std::vector<fs::path> v;
    for (auto& e : fs::directory_iterator(book.parent_path()))
        if (e.is_directory() && e.path().filename().string().rfind(prefix, 0) == 0)
            v.push_back(e.path());
    std::sort(v.begin(), v.end());
    return v;
}

// The book is cut in 5 chunks from one current folder and again in 10 from another: the
// first folder's resume file names the cut that is gone.
class RecutBook : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string one = readFile(fixture("convert_book.txt"));
        std::string all;
        for (int k = 0; k < 6; ++k) all += one;
        fs::create_directories(d.file("lib"));
        writeFile(d.file("lib/Книга.txt"), all);
        fs::create_directories(d.file("a"));
        fs::create_directories(d.file("b"));
        fs::create_directories(d.file("w"));
        auto r = runCommand(cli({"prepare", "../lib/Книга.txt", "--workdir", "../w", "--minutes",
                                 "2", "--speed", "135,135,135"}),
                            d.file("a"));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        oldLast = conversion::readResumeFile(d.file("a/Vocarta.tmp")).lastChunk;
        r = runCommand(cli({"prepare", "../lib/Книга.txt", "--workdir", "../w", "--minutes", "1",
                            "--speed", "135,135,135"}),
                       d.file("b"));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        newLast = conversion::readResumeFile(d.file("b/Vocarta.tmp")).lastChunk;
        ASSERT_GT(newLast, oldLast);
    }
    TempDir d;
    int oldLast = 0, newLast = 0;
};

TEST_F(RecutBook, ContinueFromTheEarlierCutIsRefusedAndTheLaterOneCompletesTheBook) {
    const std::string before = readFile(d.file("a/Vocarta.tmp"));
    auto r = runCommand(cli({"continue", "--jobs", "3"}), d.file("a"));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("подготовили заново"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("vocarta-cli convert"), std::string::npos) << r.err;
    EXPECT_EQ(mp3sIn(d.file("w/Книга")), 0) << "nothing voiced from the stale resume file";
    EXPECT_EQ(readFile(d.file("a/Vocarta.tmp")), before);

    r = runCommand(cli({"continue", "--jobs", "3"}), d.file("b"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(mp3sIn(d.file("w/Книга")), newLast);
    for (int k : {1, oldLast, newLast})
        EXPECT_EQ(trackOf(d.file("w/Книга/" + conversion::chunkName(k) + ".mp3")),
                  std::to_string(k) + "/" + std::to_string(newLast));
}

TEST_F(RecutBook, ResumeFilesWithoutACutIdAreJudgedByTheirLastChunk) {
    // As earlier versions wrote them: the four lines only.
    auto fourLines = [](const std::string& path) {
        std::string s = readFile(path);
        std::size_t at = 0;
        for (int k = 0; k < 4; ++k) at = s.find("\r\n", at) + 2;
        writeFile(path, s.substr(0, at));
        return s.substr(0, at);
    };
    fourLines(d.file("a/Vocarta.tmp"));
    auto r = runCommand(cli({"continue", "--jobs", "3"}), d.file("a"));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("подготовили заново"), std::string::npos) << r.err;
    EXPECT_EQ(mp3sIn(d.file("w/Книга")), 0);

    fourLines(d.file("b/Vocarta.tmp"));
    r = runCommand(cli({"continue", "--jobs", "3"}), d.file("b"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(mp3sIn(d.file("w/Книга")), newLast);
}

TEST(BatchTitles, BooksOfOneTitleGetFoldersOfTheirOwnAndAreAllVoiced) {
    TempDir d;
    const std::string one = readFile(fixture("convert_book.txt"));
    fs::create_directories(d.file("lib"));
    writeFile(d.file("lib/Повесть. Том 1.txt"), one);
    writeFile(d.file("lib/Повесть. Том 2.txt"), one + one);
    auto r = runCommand(cli({"batch", "lib", "--minutes", "1"}, true), d.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("книг озвучено 2, пропущено (уже были) 0"), std::string::npos) << r.out;
    const int first = mp3sIn(d.file("Повесть"));
    const int second = mp3sIn(d.file("Повесть (2)"));
    EXPECT_GE(first, 2);
    EXPECT_GT(second, first) << "the second volume is voiced into a folder of its own";
    EXPECT_NE(r.err.find("«" + d.file("Повесть (2)") + "»"), std::string::npos) << r.err;

    // Run again, each volume finds its own finished folder.
    r = runCommand(cli({"batch", "lib", "--minutes", "1"}, true), d.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("книг озвучено 0, пропущено (уже были) 2"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(d.file("Повесть (3)")));
    EXPECT_EQ(mp3sIn(d.file("Повесть (2)")), second);
}

TEST(BatchTitles, ListLinesOfBlanksNameNoBook) {
    TempDir d;
    fs::create_directories(d.file("lib"));
    writeFile(d.file("lib/Первая.txt"), readFile(fixture("convert_book.txt")));
    writeFile(d.file("list.txt"), "lib/Первая.txt\r\n   \r\n\t\n \t \n");
    auto r = runCommand(cli({"batch", "--from-list", "list.txt", "--minutes", "1"}, true), d.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("книг озвучено 1"), std::string::npos) << r.out;
}

TEST(BatchTitles, ASecondBatchInTheSameFolderIsRefusedWhileOneRuns) {
    TempDir d;
    fs::create_directories(d.file("lib"));
    writeFile(d.file("lib/Первая.txt"), readFile(fixture("convert_book.txt")));
    // The encoder waits while the «hang» file is there, so the first batch is surely running.
    const std::string enc = d.file("hanging-lame.sh");
    writeFile(d.file("hang"), "");
    writeFile(enc, "#!/bin/sh\nwhile [ -e '" + d.file("hang") + "' ]; do sleep 0.05; done\n" +
                       "exec lame \"$@\"\n");
    fs::permissions(enc, fs::perms::owner_all);
    platform::PosixProcessRunner runner;
    const int pid = runner.start({"/bin/sh", "-c",
                                  "cd '" + d.str() + "' && exec '" + cliPath() +
                                      "' batch lib --minutes 1 --speed 135,135,135 --encoder '" +
                                      enc + "' >/dev/null 2>&1"});
    auto voicing = [&] {
        try {
            return conversion::readResumeFile(d.file("Vocarta.tmp")).bookName == "Первая";
        } catch (const std::exception&) {
            return false;
        }
    };
    for (int i = 0; i < 36000 && !voicing(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(voicing());
    const std::string batch = readFile(d.file("Vocarta.batch"));

    auto r = runCommand(cli({"batch", "--continue"}), d.str());
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("уже идёт другой пакет"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(d.file("Vocarta.batch")), batch) << "the running batch's file is its own";

    fs::remove(d.file("hang"));
    std::optional<int> code;
    for (int i = 0; i < 36000 && !(code = runner.poll(pid)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!code) ::kill(pid, SIGKILL);
    EXPECT_EQ(code.value_or(-1), 0);
    EXPECT_FALSE(fs::exists(d.file("Vocarta.batch")));
}

// An FB2 book named «0003.fb2»: its imported text is no chunk of the book folder.
TEST(BookFolder, AnEbookTitledLikeAChunkKeepsItsTextInTheBookFolder) {
    TempDir d;
    std::string body = "<body><section><title><p>Глава первая</p></title>";
    for (int k = 0; k < 30; ++k)
        body += "<p>Он шёл по дороге и думал о том, как хорошо было бы вернуться домой.</p>";
    writeFile(d.file("0003.fb2"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook "
              "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><description><title-info>"
              "<book-title>Дорога</book-title></title-info></description>" +
                  body + "</section></body></FictionBook>");
    const fs::path book = d.file("0003");
    auto textsIn = [&](const fs::path& folder) {
        std::vector<std::string> v;
        for (auto& e : fs::directory_iterator(folder))
            if (e.is_regular_file() &&
                readFile(e.path().string()).find(cp("Он шёл по дороге")) != std::string::npos &&
                !chunkText(e.path().filename().string()))
                v.push_back(e.path().filename().string());
        return v;
    };
    auto r = runCommand(cli({"prepare", "0003.fb2", "--minutes", "1"}), d.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_GE(conversion::readResumeFile(d.file("Vocarta.tmp")).lastChunk, 3)
        << "chunk 0003 exists, beside the book's own text";
    EXPECT_TRUE(oldCutsOf(book).empty()) << "a first cut has no old one";
    EXPECT_EQ(r.err.find("Прежние фрагменты"), std::string::npos) << r.err;
    ASSERT_EQ(textsIn(book).size(), 1u);

    r = runCommand(cli({"convert", "0003.fb2", "--minutes", "1"}, true), d.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(textsIn(book).size(), 1u) << "the text stays where it was imported";
    for (const auto& old : oldCutsOf(book)) EXPECT_TRUE(textsIn(old).empty()) << old;
    EXPECT_EQ(mp3sIn(book.string()), conversion::readResumeFile(d.file("Vocarta.tmp")).lastChunk);
}

// Old cuts made within one second of each other sit side by side beside the book folder.
TEST(BookFolder, OldCutsOfOneSecondAreNeverNested) {
    TempDir d;
    const std::string text = readFile(fixture("convert_book.txt"));
    int preparations = 0;
    auto prepare = [&] {
        // A text changed each time, so that each preparation is a new cut.
        writeFile(d.file("Книга.txt"),
                  text + "\r\n" + cp("Прибавлено " + std::to_string(++preparations) + ".\r\n"));
        auto r = runCommand(cli({"prepare", "Книга.txt", "--minutes", "1"}), d.str());
        ASSERT_EQ(r.exitCode, 0) << r.err;
    };
    prepare();
    prepare();
    // Pretend the old cut of the second preparation was made this very second, or in the
    // next few: whichever second the third preparation comes in, its old cut's name is taken.
    const fs::path book = d.file("Книга");
    auto first = oldCutsOf(book);
    ASSERT_EQ(first.size(), 1u);
    const std::time_t now = std::time(nullptr);
    std::vector<fs::path> made;
    for (int s = 0; s < 5; ++s) {
        const std::time_t t = now + s;
        std::tm tm{};
        ::localtime_r(&t, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &tm);
        const fs::path name = d.file(std::string("Книга (прежняя нарезка ") + stamp + ")");
        if (name == first.front()) continue;
        fs::create_directories(name);
        writeFile((name / "0001.txt").string(), "x");
        made.push_back(name);
    }
    prepare();
    const auto all = oldCutsOf(book);
    EXPECT_EQ(all.size(), made.size() + 2) << "every old cut beside the book folder";
    for (const auto& old : all) EXPECT_TRUE(nestedOldCutsIn(old).empty()) << old;
}

}  // namespace
}  // namespace vocarta::testing
