/*
 * Runs the prepare command on small books and checks what it leaves on disk: numbered text chunks
 * in a folder named after the book, and the resume file Vocarta.tmp in the current directory. Most
 * tests call it in-process through runCli and switch to a temporary directory first, since
 * relative paths and the resume file depend on it; the demo and corpus runs start the real program
 * instead. Refused runs are checked for leaving nothing behind. One test covers InterruptGuard by
 * itself.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>

#include "conversion/conversion_state.h"
#include "support/cli_run.h"
#include "support/test_support.h"
#include "vocarta-cli/command.h"
#include "vocarta-cli/run_guards.h"

using namespace vocarta::testing;
namespace fs = std::filesystem;

namespace {

CliRun prepare(const std::vector<std::string>& args) {
    return runCli({"prepare"}, args);
}

// The number makes each line different, and the count sets how many chunks a book is cut into.
std::vector<std::string> manyLines(int n) {
    std::vector<std::string> v;
    for (int k = 0; k < n; ++k)
        v.push_back("Строка номер " + std::to_string(k) + ", в которой есть немного текста.");
    return v;
}

std::string sampleBook() {
    return std::string(VOCARTA_SOURCE_DIR) + "/samples/sample.txt";
}
std::string sampleDictionary() {
    return std::string(VOCARTA_SOURCE_DIR) + "/samples/sample.dic";
}

}  // namespace

TEST(PrepareCommand, RangeAndUsageErrorsExitTwo) {
    TempDir t;
    ScopedCwd cwd(t.path());
    // The book itself is valid, so each row that names it is refused for its arguments alone.
    writeCp1251Lines(t.file("b.txt"), {"Текст."});
    struct Case {
        std::vector<std::string> args;
        const char* expect;
    } cases[] = {
        {{}, "не указан файл книги"},
        {{"b.txt", "c.txt"}, "лишний аргумент «c.txt»"},
        {{"b.txt", "--minutes", "0"}, "--minutes: ожидается целое число от 1 до 30, получено «0»"},
        {{"b.txt", "--minutes=31"}, "от 1 до 30"},
        {{"b.txt", "--minutes", "пять"}, "получено «пять»"},
        {{"b.txt", "--speed", "135,150"}, "--speed: ожидается 3 числа"},
        {{"b.txt", "--speed", "100,150,150"}, "--speed: ожидается целое число от 135 до 190"},
        {{"b.txt", "--pitch", "100,130,200"}, "--pitch: ожидается целое число от 70 до 190"},
        {{"b.txt", "--pause", "501"}, "--pause: ожидается целое число от 0 до 500"},
        {{"b.txt", "--pause"}, "параметру --pause нужно значение"},
        {{"b.txt", "--single-file=1"}, "не принимает значения"},
        {{"b.txt", "--voice", "1"}, "неизвестный параметр --voice"},
    };
    // The arguments have to be judged before any work starts: besides code 2 and the message,
    // neither a resume file nor a book folder may appear.
    for (auto& c : cases) {
        CliRun r = prepare(c.args);
        EXPECT_EQ(r.code, 2) << c.expect;
        EXPECT_NE(r.err.find(c.expect), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(t.file("Vocarta.tmp"))) << c.expect;
        EXPECT_FALSE(fs::exists(t.file("b"))) << c.expect;
    }
}

TEST(PrepareCommand, PreparesIntoTheCurrentDirectoryAndPrintsASummary) {
    TempDir t;
    ScopedCwd cwd(t.path());
    writeCp1251Lines(t.file("Повесть.txt"), manyLines(60));
    // One minute at 135, the lowest speed allowed, keeps the chunks small, so sixty lines give
    // several of them.
    CliRun r = prepare({"Повесть.txt", "--minutes", "1", "--speed", "135,135,135"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Built from current_path() and not t.path(), because the system may spell the directory
    // differently when the temporary folder is reached through a symbolic link.
    const std::string folder = (fs::current_path() / "Повесть").string();
    // Counts the files on disk until the first gap in the numbering; the summary and the resume
    // file must both agree with this number.
    int chunks = 0;
    while (fs::exists(folder + "/" + vocarta::conversion::chunkName(chunks + 1) + ".txt")) ++chunks;
    ASSERT_GT(chunks, 2);
    EXPECT_NE(r.out.find("Фрагментов записано: " + std::to_string(chunks)), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Знаков учтено: "), std::string::npos);
    EXPECT_NE(r.out.find("Папка книги: " + folder + "\n"), std::string::npos) << r.out;
    auto resume = readCp1251Lines(t.file("Vocarta.tmp"));
    ASSERT_EQ(resume.size(), 5u);  // the last one the cut's id
    resume.pop_back();
    // The remaining four lines are the chunk to go on from, the number of chunks, the working
    // folder with its closing slash, and the book's folder name.
    EXPECT_EQ(resume, (std::vector<std::string>{"1", std::to_string(chunks),
                                                fs::current_path().string() + "/", "Повесть"}));
}

TEST(PrepareCommand, OptionsReachTheChunks) {
    TempDir t;
    ScopedCwd cwd(t.path());
    writeCp1251Lines(t.file("b.txt"), manyLines(60));
    // Speed and pitch take three values each, and the plain narration in this book uses the first:
    // 80 and 135 in the tags below. The nested working folder does not exist yet and has to be
    // made.
    CliRun r = prepare({"b.txt", "--workdir", "out/sub", "--minutes", "1", "--speed", "135,140,145",
                        "--pitch", "80,120,70", "--pause", "200", "--no-trim-tails"});
    ASSERT_EQ(r.code, 0) << r.err;
    auto c1 = readCp1251Lines(t.file("out/sub/b/0001.txt"));
    // Guards the indexes counted from the end below, which would wrap around on a shorter file.
    ASSERT_GE(c1.size(), 12u);
    EXPECT_EQ(c1[0].rfind(".\\pit=80\\.\\Spd=135\\.\\pau=200\\ ", 0), 0u) << c1[0];
    // With --no-trim-tails ten more lines follow the closing words of the block, so those words
    // are eleventh from the end.
    EXPECT_EQ(c1[c1.size() - 11], "конец блока   1.");
    EXPECT_EQ(c1[c1.size() - 10], " .\\Spd=135\\.\\pau=200\\");
    // Later chunks open with their own number and repeat the pitch and speed, so each one can be
    // voiced separately.
    EXPECT_EQ(readCp1251Lines(t.file("out/sub/b/0002.txt"))[0], "блок   2. \\pit=80\\.\\Spd=135\\");
    EXPECT_TRUE(fs::exists(t.file("Vocarta.tmp")));  // in the current directory, not the workdir

    // The space after the 1 keeps 10 or 12 from matching. One chunk is expected although --minutes
    // 1 is given again, so --single-file wins over the length. Without --workdir the book goes to
    // b in the current directory.
    CliRun single = prepare({"b.txt", "--minutes", "1", "--single-file"});
    ASSERT_EQ(single.code, 0) << single.err;
    EXPECT_NE(single.out.find("Фрагментов записано: 1 "), std::string::npos) << single.out;
    EXPECT_FALSE(fs::exists(t.file("b/0002.txt")));
}

TEST(PrepareCommand, DictionariesAreMergedInOrder) {
    TempDir t;
    ScopedCwd cwd(t.path());
    writeCp1251Lines(t.file("b.txt"), {"Он посмотрел на часы."});
    writeCp1251Lines(t.file("extra.dic"), {"посмотрел=посмотре<л"});
    // A repeated --dict adds a dictionary and does not replace the one before.
    CliRun r = prepare({"b.txt", "--dict", sampleDictionary(), "--dict", "extra.dic"});
    ASSERT_EQ(r.code, 0) << r.err;
    auto c1 = readCp1251Lines(t.file("b/0001.txt"));
    // "часы" comes from the sample dictionary, "посмотрел" from the one merged after it.
    EXPECT_EQ(c1[0], ".\\pit=100\\.\\Spd=136\\.\\pau=500\\ Он посмотре<л на часы< .");
}

TEST(PrepareCommand, FailuresExitOneAndWriteNothing) {
    TempDir t;
    ScopedCwd cwd(t.path());
    CliRun r = prepare({"нет.txt"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("не найдена"), std::string::npos) << r.err;
    writeCp1251Lines(t.file("b.txt"), {"Текст."});
    // The book is valid this time, so the failure comes from the dictionary alone.
    CliRun d = prepare({"b.txt", "--dict", "нет.dic"});
    EXPECT_EQ(d.code, 1);
    EXPECT_FALSE(d.err.empty());
    // A plain file stands where the working folder should be.
    writeFile(t.file("file"), "x");
    CliRun w = prepare({"b.txt", "--workdir", "file"});
    EXPECT_EQ(w.code, 1);
    EXPECT_NE(w.err.find("— не каталог"), std::string::npos) << w.err;
    // A working folder made for a run that was then refused is taken away again.
    CliRun m = prepare({"нет.txt", "--workdir", "new/deeper"});
    EXPECT_EQ(m.code, 1);
    // Looks for the parent, so both levels made for the run have to be gone, not just the inner
    // one.
    EXPECT_FALSE(fs::exists(t.file("new")));
    // Checked once at the end, this holds for all four refused runs above.
    EXPECT_FALSE(fs::exists(t.file("Vocarta.tmp")));
    EXPECT_FALSE(fs::exists(t.file("b")));
}

TEST(PrepareCommand, TheDemoRunWorks) {
    TempDir t;
    // Started as a separate process with the temporary folder as its current directory, so the
    // test's own directory stays as it was. --no-dict keeps stress marks out of the lines compared
    // below.
    RunResult r = runCommand(
        {cliPath(), "prepare", sampleBook(), "--workdir", "demo-out", "--no-dict"}, t.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(t.file("demo-out/sample/0001.txt")));
    EXPECT_TRUE(fs::exists(t.file("Vocarta.tmp")));
    EXPECT_NE(r.out.find("Папка книги: " + t.str() + "/demo-out/sample"), std::string::npos)
        << r.out;
    // What the sample is there to show: headings with a pause, a word joined across the
    // line end, dialog lines with the character voice, the closing lines at the very end.
    std::vector<std::string> all;
    // Gathers the lines of all chunks in order, so the checks do not depend on where the cuts
    // fall.
    for (int k = 1;
         fs::exists(t.file("demo-out/sample/" + vocarta::conversion::chunkName(k) + ".txt")); ++k)
        for (auto& l : readCp1251Lines(
                 t.file("demo-out/sample/" + vocarta::conversion::chunkName(k) + ".txt")))
            all.push_back(l);
    // Matches within one line: a phrase split between two lines is not found, which is what proves
    // the broken word was joined.
    auto has = [&](const std::string& part) {
        for (auto& l : all)
            if (l.find(part) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has(".\\pit=100\\.\\Spd=136\\.\\pau=500\\ Глава первая .\\pau=500\\ ."));
    EXPECT_TRUE(has("когда над станцией уже горели"));
    // The character voice shows in the tags: pitch 130 and speed 150 against 100 and 136 for the
    // narration.
    EXPECT_TRUE(has(".\\pit=130\\.\\Spd=150\\.\\pau=500\\ - Куда путь держите ?"));
    // Dashes have to come out as hyphens, as in the dialog line above.
    EXPECT_FALSE(has("—"));
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2], ".\\pau=500\\. конец произведения.");
}

TEST(PrepareCommand, CorpusBook) {
    VOCARTA_REQUIRE_CORPUS("sologub_tyazhelye_sny.txt");
    TempDir t;
    RunResult r = runCommand(
        {cliPath(), "prepare", corpusFile("sologub_tyazhelye_sny.txt"), "--minutes", "5"}, t.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto resume = readCp1251Lines(t.file("Vocarta.tmp"));
    ASSERT_EQ(resume.size(), 5u);  // the last one the cut's id
    // The second line of the resume file holds the number of chunks.
    const int chunks = std::stoi(resume[1]);
    EXPECT_GT(chunks, 50);
    // The pair of checks pins the count from both sides: the last numbered chunk is there and the
    // next one is not.
    EXPECT_TRUE(fs::exists(
        t.file("sologub_tyazhelye_sny/" + vocarta::conversion::chunkName(chunks) + ".txt")));
    EXPECT_FALSE(fs::exists(
        t.file("sologub_tyazhelye_sny/" + vocarta::conversion::chunkName(chunks + 1) + ".txt")));
}

TEST(InterruptGuard, FirstInterruptOnlySetsTheFlag) {
    std::atomic<bool> flag{false};
    struct sigaction before {};
    // With a null new action sigaction just reads the current handling, kept here to compare after
    // the guard.
    sigaction(SIGINT, nullptr, &before);
    {
        vocarta::cli::InterruptGuard guard(flag);
        // Under the default handling this would end the test process. raise returns after the
        // handler has run, so the flag can be read at once.
        std::raise(SIGINT);
        EXPECT_TRUE(flag.load());
    }
    // The previous handling is back once the guard is gone.
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, before.sa_handler);
}

// UTF-8 is told apart for certain and imported; a book in another 8-bit code page that the
// guess is sure of is decoded by the import, saying so.
TEST(PrepareCommand, ImportsUtf8AndDecodesAnotherCodePage) {
    TempDir t;
    ScopedCwd cwd(t.path());
    // This cp1251 book is the reference: the other two hold the same text in other encodings and
    // must end up with the same bytes.
    writeCp1251Lines(t.file("cp.txt"), manyLines(3));
    std::string utf8;
    for (const auto& line : manyLines(3)) utf8 += line + "\r\n";
    writeFile(t.file("utf.txt"), utf8);
    CliRun r = prepare({"cp.txt", "--no-dict"});
    ASSERT_EQ(r.code, 0) << r.err;
    // A cp1251 book needs no import and so no message. --no-dict matters here, since the default
    // dictionary is announced on stderr as well.
    EXPECT_EQ(r.err, "");
    r = prepare({"utf.txt", "--no-dict"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("Книга импортирована"), std::string::npos) << r.err;
    // The imported copy is kept in the book folder under the book's own name, recoded to cp1251
    // byte for byte.
    EXPECT_EQ(readFile(t.file("utf/utf.txt")), readFile(t.file("cp.txt")));

    std::string dos;
    for (char c : readFile(t.file("cp.txt"))) {
        // Plain char may be signed, and then the comparisons with 0xC0 and 0xF0 would fail for
        // Cyrillic letters. For example, "С" is 0xD1 in cp1251 and becomes 0x91, while "р" goes
        // from 0xF0 to 0xE0. Bytes below 0xC0 pass unchanged, which suits the ASCII in these
        // lines.
        const unsigned char b = static_cast<unsigned char>(c);
        // cp1251 А..п (0xC0..0xEF) are 866's 0x80..0xAF; р..я (0xF0..0xFF) are 0xE0..0xEF.
        dos += static_cast<char>(b >= 0xC0 && b <= 0xEF ? b - 0x40 : b >= 0xF0 ? b - 0x10 : b);
    }
    writeFile(t.file("dos.txt"), dos);
    r = prepare({"dos.txt", "--no-dict"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The message names the book by its full path, although a bare file name was given.
    const std::string book = (fs::current_path() / "dos.txt").string();
    EXPECT_NE(r.err.find("Книга «" + book +
                         "» — в кодировке DOS (866), а не Windows-1251: она прочитана как DOS "
                         "(866)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(readFile(t.file("dos/dos.txt")), readFile(t.file("cp.txt")));
    // The chunk is compared too, so the decoded text is shown to be what was actually prepared and
    // not just stored.
    EXPECT_EQ(readFile(t.file("dos/0001.txt")), readFile(t.file("cp/0001.txt")));
}

TEST(PrepareCommand, SecondRunInTheSameDirectoryOrBookFolderIsRefused) {
    TempDir t;
    ScopedCwd cwd(t.path());
    writeCp1251Lines(t.file("b.txt"), manyLines(3));
    fs::create_directory(t.file("work"));
    // The book folder is made in advance, so that there is something for the other run to hold in
    // the second case.
    fs::create_directory(t.file("work/b"));
    struct Case {
        std::string locked;  // held by another run
        std::string said;
    } cases[] = {
        {t.str(),
         "В каталоге «" + fs::canonical(t.path()).string() + "» уже идёт работа другого запуска"},
        // A run of the same book started from another current directory.
        {t.file("work/b"), "С папкой книги «" + t.file("work") + "/b» уже работает"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locked);
        {
            // The lock lives as long as this inner block. The same command is repeated after it
            // and must then succeed, which shows that the lock alone caused the refusal.
            FolderLockedElsewhere other({c.locked});
            CliRun r = prepare({"b.txt", "--workdir", "work"});
            EXPECT_EQ(r.code, 1);
            EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(t.file("Vocarta.tmp")));
            // The refusal has to come before the first write, or two runs would mix their chunks
            // in one folder.
            EXPECT_TRUE(fs::is_empty(t.file("work/b")));
        }
        CliRun r = prepare({"b.txt", "--workdir", "work"});
        EXPECT_EQ(r.code, 0) << r.err;
        // Puts back the starting state, with no resume file and an empty book folder, so the next
        // case does not meet this one's results.
        fs::remove(t.file("Vocarta.tmp"));
        fs::remove_all(t.file("work/b"));
        fs::create_directory(t.file("work/b"));
    }
}

TEST(PrepareCommand, ReplacingAnotherBooksUnfinishedResumeFileIsTold) {
    TempDir t;
    ScopedCwd cwd(t.path());
    writeCp1251Lines(t.file("b.txt"), manyLines(3));
    // Matches the first row below: 3 is the chunk to go on from and 9 the total, both printed with
    // four digits.
    const std::string warning =
        "заменён файл продолжения незаконченной книги «Другая» в «/w/» "
        "(с фрагмента 0003 из 0009)";
    // A book counts as unfinished while its first number is below the second, so 3 of 9 is worth a
    // warning and 9 of 9 is not.
    struct Case {
        std::vector<std::string> before;
        bool told;
    } cases[] = {
        {{"3", "9", "/w/", "Другая"}, true},
        {{"9", "9", "/w/", "Другая"}, false},  // that book was done
        {{}, false},                           // no resume file at all
    };
    for (const auto& c : cases) {
        fs::remove(t.file("Vocarta.tmp"));
        if (!c.before.empty()) writeCp1251Lines(t.file("Vocarta.tmp"), c.before);
        CliRun r = prepare({"b.txt"});
        ASSERT_EQ(r.code, 0) << r.err;
        // Searches for this one warning and does not ask for an empty stderr, because these runs
        // use the default dictionary, which is announced there.
        EXPECT_EQ(r.err.find(warning) != std::string::npos, c.told) << r.err;
    }
    // The same book prepared again: its own place, nothing to tell (the earlier cut is
    // out of the way, so nothing is moved aside either).
    fs::remove_all(t.file("b"));
    // Joining an empty path adds the closing slash that the resume file uses. At 2 of 5 this entry
    // is unfinished too, but its folder and name are those of the book being prepared, so no
    // warning is due.
    writeCp1251Lines(t.file("Vocarta.tmp"), {"2", "5", (fs::current_path() / "").string(), "b"});
    CliRun r = prepare({"b.txt", "--no-dict"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
}
