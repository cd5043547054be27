/*
 * Prepares books into a temporary folder and checks what is left behind: the chunk files, the
 * resume file, the returned result and the events shown to the observer. A test fills in the
 * parameters of a JobSetup, writes the book, then calls run(), which builds a new ConversionJob
 * and returns its PrepareResult. Tests that must act in the middle of a run build the job
 * themselves and use the observer's onPump hook, which is called from inside prepare(). Refusals,
 * stops and write failures are also judged by what must stay untouched: an earlier cut, an earlier
 * resume file, the working folder.
 */
#include "conversion/conversion_job.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "conversion/cut_record.h"
#include "conversion/text_preparation.h"
#include "support/test_support.h"
#include "text/error.h"

using namespace vocarta::conversion;
using namespace vocarta::testing;
namespace fs = std::filesystem;

namespace {

// Kept in UTF-8, as readCp1251Lines gives its lines, so the two compare directly.
const std::string kEnd = ".\\pau=500\\. конец произведения.";

// The constructor makes the working folder but only names the book: a test has to write it, and
// the missing-book case relies on its absence. chunk() assumes the title "Книга", so a test with
// another book path or title must build its paths from PrepareResult::bookFolder.
struct JobSetup {
    TempDir dir;
    JobParameters p;
    JobSetup() {
        p.workFolder = dir.str() + "/work";
        fs::create_directory(p.workFolder);
        p.bookPath = dir.file("Книга.txt");
    }
    // Beside the working folder, not in it, so the resume file never shows up when a test lists
    // the working folder or expects it empty.
    std::string resume() const { return dir.file("Vocarta.tmp"); }
    std::string chunk(const std::string& name) const {
        return p.workFolder + "/Книга/" + name + ".txt";
    }
    // A new job each time, so a second run() meets only what the first left on disk. The resume
    // path is set first because prepare() checks it before any other work shows.
    PrepareResult run(ConversionObserver* obs = nullptr) {
        ConversionJob job(p, nullptr, obs);
        job.setResumePath(resume());
        return job.prepare();
    }
};

// The message with which the preparation refuses, or nothing when it goes ahead.
std::string refusalOfPrepare(JobSetup& s, RecordingObserver& obs) {
    // Only vocarta::Error is caught: any other exception escapes and fails the test, so a refusal
    // has to be of that type.
    try {
        s.run(&obs);
    } catch (const vocarta::Error& e) {
        return e.what();
    }
    return {};
}

// The lines differ only in their number, so their length is known: 46 characters for 0 to 9, 47
// for 10 to 99, 48 for 100 to 199.
std::vector<std::string> manyLines(int n) {
    std::vector<std::string> v;
    for (int k = 0; k < n; ++k)
        v.push_back("Строка номер " + std::to_string(k) + ", в которой есть немного текста.");
    return v;
}

// As refusalOfPrepare, but with no observer, so the job also runs with a null one.
std::string runMessage(JobSetup& s) {
    try {
        s.run();
    } catch (const vocarta::Error& e) {
        return e.what();
    }
    return {};
}

// Splits the counted characters into chunks from what the observer is shown: every line
// reports the book count, every chunk change its new name.
class ChunkTracker : public ConversionObserver {
  public:
    void chunkNumber(const std::string&) override {
        m_inRun = true;
        chunks.emplace_back();
    }
    void bookProgress(std::int64_t v) override {
        // Progress reported before the first chunk is named belongs to no chunk and would have no
        // vector to go into.
        if (!m_inRun) return;
        // The book count is cumulative, so a line's size is the difference from the last report:
        // 5, 17, 32 gives lines of 5, 12 and 15.
        chunks.back().push_back(v - m_last);
        m_last = v;
    }
    void stopButtonVisible(bool v) override {
        // The book progress set to the book's size at the end is no line.
        if (v && m_inRun && !chunks.back().empty()) chunks.back().pop_back();
        // Also reached at the start of a run, when the button is hidden; nothing is open then, so
        // it changes nothing.
        m_inRun = false;
    }
    std::vector<std::vector<std::int64_t>> chunks;

  private:
    bool m_inRun = false;
    // Not reset at a new chunk, since the book count runs on across chunks. A tracker therefore
    // serves one run only: a second would be measured from the end of the first.
    std::int64_t m_last = 0;
};

}  // namespace

// Sixty lines come to 2,810 characters. The budget of 874.8 closes a chunk once it passes 724.8,
// which takes sixteen lines, so the book falls into about four chunks and there is a first, a
// middle and a last one to look at.
TEST(ConversionJob, PreparesChunksClosingLinesAndResumeFile) {
    JobSetup s;
    s.p.chunkMinutes = 1;
    s.p.narrationSpeed = s.p.speechSpeed = s.p.authorSpeed = 135;  // 874.8
    writeCp1251Lines(s.p.bookPath, manyLines(60));
    RecordingObserver obs;
    PrepareResult r = s.run(&obs);

    ASSERT_GT(r.chunks, 2);
    EXPECT_EQ(r.bookFolder, s.p.workFolder + "/Книга");
    EXPECT_TRUE(r.voicingFollows);
    EXPECT_FALSE(r.stopped);
    for (int k = 1; k <= r.chunks; ++k) {
        auto lines = readCp1251Lines(s.chunk(chunkName(k)));
        // Asserted, not expected: front() and the index size() - 2 below need the lines to be
        // there.
        ASSERT_GE(lines.size(), 3u);
        if (k > 1) {
            // The first chunk has no such heading. The speed in it is the 135 set above.
            EXPECT_EQ(lines.front(), "блок   " + std::to_string(k) + ". \\pit=100\\.\\Spd=135\\");
        }
        if (k < r.chunks) {
            EXPECT_EQ(lines.back(), "конец блока   " + std::to_string(k) + ".");
        } else {
            // The last chunk ends the book and not a block: the end line and the credit take the
            // place of "конец блока".
            EXPECT_EQ(lines[lines.size() - 2], kEnd);
            EXPECT_EQ(utf8(closingCreditLine()), lines.back());
        }
    }
    EXPECT_FALSE(fs::exists(s.chunk(chunkName(r.chunks + 1))));
    // The four lines, and the id of the cut that the book folder records.
    auto cut = readCutRecord(r.bookFolder);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->chunks, r.chunks);
    // The second line is the number of the last chunk, and the folder carries a closing slash
    // although workFolder was given without one.
    EXPECT_EQ(readFile(s.resume()), cp("1\r\n" + std::to_string(r.chunks) + "\r\n" +
                                       s.p.workFolder + "/\r\nКнига\r\n" + cut->id + "\r\n"));
    // The window: working layout first, chunk 0001, the stop button at the end.
    ASSERT_GE(obs.events.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(obs.events.begin(), obs.events.begin() + 4),
              (std::vector<std::string>{"stop: 0", "continue: 0", "panels: 0", "chunk: 0001"}));
    EXPECT_EQ(obs.events.back(), "stop: 1");
    EXPECT_EQ(obs.bookMax, static_cast<std::int64_t>(fs::file_size(s.p.bookPath)));
    // The count of characters is smaller than the file, so at the end the bar is set to the file's
    // size to stand full.
    EXPECT_EQ(obs.book, obs.bookMax);
    EXPECT_EQ(obs.m_chunk, chunkName(r.chunks));
}

TEST(ConversionJob, ClosingCreditIsThreeSentencesLedByPauses) {
    std::string credit = utf8(closingCreditLine());
    const std::string lead = ".\\pau=500\\. ";
    int leads = 0;
    // Searching on from pos + 1 finds each further lead without finding the same one twice.
    for (auto pos = credit.find(lead); pos != std::string::npos; pos = credit.find(lead, pos + 1))
        ++leads;
    EXPECT_EQ(leads, 3);
    // rfind with position 0 can match only at the very start, so one of the three leads opens the
    // line.
    EXPECT_EQ(credit.rfind(lead, 0), 0u);
    EXPECT_EQ(utf8(endOfBookLine()), kEnd);
}

TEST(ConversionJob, ShortBookIsOneChunkAndMinimises) {
    JobSetup s;
    s.p.minimise = true;
    writeCp1251Lines(s.p.bookPath, {"Глава", "", "Короткий текст."});
    RecordingObserver obs;
    PrepareResult r = s.run(&obs);
    EXPECT_EQ(r.chunks, 1);
    // "Глава" is 5 characters and "Короткий текст." 15; the blank line between them has none but
    // is counted as 12.
    EXPECT_EQ(r.counted, 5 + 12 + 15);
    auto lines = readCp1251Lines(s.chunk("0001"));
    // The three lines of the book, the blank one included, then the end line and the closing
    // credit.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[3], kEnd);
    auto resume = readCp1251Lines(s.resume());
    ASSERT_EQ(resume.size(), 5u);  // and the cut's id
    // The id is new for each cut, so it is taken off before the fixed lines are compared.
    resume.pop_back();
    EXPECT_EQ(resume, (std::vector<std::string>{"1", "1", s.p.workFolder + "/", "Книга"}));
    EXPECT_EQ(obs.events.front(), "minimise");
}

// At one minute a chunk these 9,490 characters would make about thirteen chunks; textOnly has to
// override the budget and leave out the block headings too.
TEST(ConversionJob, SingleFilePutsTheWholeBookIntoChunkOne) {
    JobSetup s;
    s.p.textOnly = true;
    s.p.chunkMinutes = 1;
    s.p.narrationSpeed = s.p.speechSpeed = s.p.authorSpeed = 135;
    writeCp1251Lines(s.p.bookPath, manyLines(200));
    PrepareResult r = s.run();
    EXPECT_EQ(r.chunks, 1);
    EXPECT_FALSE(r.voicingFollows);
    auto lines = readCp1251Lines(s.chunk("0001"));
    // 200 lines of the book, the end line and the credit.
    EXPECT_EQ(lines.size(), 202u);
    for (auto& l : lines) EXPECT_EQ(l.find("блок"), std::string::npos) << l;
    EXPECT_FALSE(fs::exists(s.chunk("0002")));
    EXPECT_EQ(readCp1251Lines(s.resume())[1], "1");
}

// Files of the book folder other than the preparation's own, with their contents.
std::map<std::string, std::string> filesUnder(const std::string& folder) {
    // Folders themselves are not listed, so an empty one goes unnoticed here and needs its own
    // check.
    std::map<std::string, std::string> m;
    for (auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) {
            std::string rel = fs::relative(e.path(), folder).string();
            // Old cuts' names carry the time.
            if (rel.rfind("прежняя нарезка ", 0) == 0 ||
                rel.rfind("Книга (прежняя нарезка ", 0) == 0)
                rel = "OLD" + rel.substr(rel.find('/'));
            // The part up to the first slash is replaced: "Книга (прежняя нарезка …)/0001.txt"
            // becomes "OLD/0001.txt". Two old cuts holding a file of the same name would share one
            // key, so test data must give them different names.
            m[rel] = readFile(e.path().string());
        }
    return m;
}

// In a case, names in "before" are relative to the book folder. "afterBesidesNewChunk" uses the
// same names for files still there and OLD/ for those moved beside it; the new cut's own two files
// are left out of it.
TEST(ConversionJob, ANewCutKeepsTheOldOneWholeBesideTheBookFolderAndSaysSo) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> before;
        std::map<std::string, std::string> afterBesidesNewChunk;
        bool told;
        std::size_t oldCuts;
    } cases[] = {
        {"no folder yet", {}, {}, false, 0},
        {"a cut with more chunks and audio",
         {{"0001.txt", "old"}, {"0099.mp3", "old audio"}, {"обложка.jpg", "c"}},
         // The user's own files stay with the book.
         {{"OLD/0001.txt", "old"}, {"OLD/0099.mp3", "old audio"}, {"обложка.jpg", "c"}},
         true,
         1},
        {"only the user's own files", {{"обложка.jpg", "c"}}, {{"обложка.jpg", "c"}}, false, 0},
        // Earlier versions kept old cuts inside the book folder: they come out beside it.
        {"an old cut nested inside",
         {{"0001.mp3", "a"}, {"прежняя нарезка 2026-01-01 10-00-00/0002.mp3", "older"}},
         {{"OLD/0001.mp3", "a"}, {"OLD/0002.mp3", "older"}},
         true,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JobSetup s;
        const std::string folder = s.p.workFolder + "/Книга";
        // The folder is made only when the case has files for it, so the first case really starts
        // without one.
        if (!c.before.empty()) fs::create_directory(folder);
        for (const auto& [name, bytes] : c.before) {
            fs::create_directories(fs::path(folder + "/" + name).parent_path());
            writeFile(folder + "/" + name, bytes);
        }
        writeCp1251Lines(s.p.bookPath, {"Новый текст."});
        RecordingObserver obs;
        s.run(&obs);
        std::map<std::string, std::string> after;
        std::vector<fs::path> oldCuts;
        const std::string inBook = "Книга/";
        for (const auto& [path, bytes] : filesUnder(s.p.workFolder)) {
            std::string rel = path;
            // Files of the book folder get bare names. An old cut still nested inside it would
            // keep its dated folder name here and match no expected entry.
            if (rel.rfind(inBook, 0) == 0) rel.erase(0, inBook.size());
            after[rel] = bytes;
        }
        for (auto& e : fs::directory_iterator(s.p.workFolder))
            if (e.path() != fs::path(folder)) oldCuts.push_back(e.path().filename());
        for (auto& f : fs::directory_iterator(folder))
            EXPECT_FALSE(f.is_directory()) << "nested: " << f.path();
        ASSERT_TRUE(after.count("0001.txt"));
        // The old cut had a file of this name as well, so its presence alone would not show that
        // the new chunk was written.
        EXPECT_NE(after["0001.txt"], "old");
        after.erase("0001.txt");
        // The count checks that the new cut left its record, while removing it from the
        // comparison.
        ASSERT_EQ(after.erase(kCutRecordName), 1u);
        EXPECT_EQ(after, c.afterBesidesNewChunk);
        bool told = false;
        // The path is matched only up to the time in the folder's name, which changes from run to
        // run.
        for (const auto& w : obs.warnings)
            told = told || w.find("Прежние фрагменты книги перенесены в папку «" + folder +
                                  " (прежняя нарезка ") != std::string::npos;
        EXPECT_EQ(told, c.told);
        // Beside the book folder, each an old cut; no preparation folder left behind.
        for (const auto& name : oldCuts)
            EXPECT_EQ(name.string().rfind("Книга (прежняя нарезка ", 0), 0u) << name;
        EXPECT_EQ(oldCuts.size(), c.oldCuts);
    }
}

// The book folder is the user's: readable as their other folders are, and a new cut keeps
// the mode they gave it.
TEST(ConversionJob, BookFolderHasTheUsersModeNotAPrivateOne) {
    // The mask is set to a known value, so that a new folder gets 0777 less 022, which is 0755,
    // whatever mask the tests were started with. It belongs to the whole process and is put back
    // at the end.
    const mode_t mask = ::umask(022);
    JobSetup s;
    const std::string folder = s.p.workFolder + "/Книга";
    writeCp1251Lines(s.p.bookPath, {"Текст."});
    s.run();
    EXPECT_EQ(fs::status(folder).permissions(), static_cast<fs::perms>(0755));
    // The second run replaces the folder by a new one, so the mode has to be carried over: 0750
    // must not turn back into 0755.
    fs::permissions(folder, static_cast<fs::perms>(0750));
    s.run();
    EXPECT_EQ(fs::status(folder).permissions(), static_cast<fs::perms>(0750));
    ::umask(mask);
}

// What killed preparations left: half a new cut goes; an old cut caught between the two
// renames of a swap is the user's audio and is kept, in sight.
TEST(ConversionJob, LeftoversOfKilledPreparationsAreCleared) {
    JobSetup s;
    // The three folders differ in what they hold: text alone is dropped, an MP3 is kept, and an
    // MP3 beside the .vocarta-unswapped marker is dropped.
    const std::string half = s.p.workFolder + "/.vocarta-prep-aaaaaa";
    const std::string old = s.p.workFolder + "/.vocarta-prep-bbbbbb";
    fs::create_directory(half);
    writeFile(half + "/0001.txt", "half");
    fs::create_directory(old);
    writeFile(old + "/0001.mp3", "audio");
    // MP3s a killed preparation took over from the book folder are not an old cut.
    const std::string linked = s.p.workFolder + "/.vocarta-prep-cccccc";
    fs::create_directory(linked);
    writeFile(linked + "/0001.mp3", "kept audio");
    writeFile(linked + "/.vocarta-unswapped", "");
    writeCp1251Lines(s.p.bookPath, {"Текст."});
    s.run();
    auto left = filesUnder(s.p.workFolder);
    // The new cut's own files are taken out, so that what remains came from the leftovers.
    left.erase("Книга/0001.txt");
    left.erase(std::string("Книга/") + kCutRecordName);
    EXPECT_EQ(left, (std::map<std::string, std::string>{{"OLD/0001.mp3", "audio"}}));
    // The rescued folder keeps the suffix of its hidden name, bbbbbb, in place of a time.
    EXPECT_TRUE(fs::exists(s.p.workFolder + "/прежняя нарезка bbbbbb/0001.mp3"));
}

TEST(ConversionJob, TitleIsTheNameBeforeItsFirstDot) {
    JobSetup s;
    // Cut at the first dot and not at the extension: "Война", not "Война.и.мир".
    s.p.bookPath = s.dir.file("Война.и.мир.txt");
    s.p.workFolder += "/";  // a trailing slash is not doubled
    writeCp1251Lines(s.p.bookPath, {"Текст."});
    PrepareResult r = s.run();
    EXPECT_EQ(r.bookFolder, s.dir.str() + "/work/Война");
    EXPECT_TRUE(fs::exists(r.bookFolder + "/0001.txt"));
}

TEST(ConversionJob, RefusesWithAMessageAndWritesNothing) {
    struct Case {
        const char* name;
        // Runs on a fresh JobSetup before the preparation. The missing-book case does nothing, as
        // the book is named but not yet written.
        std::function<void(JobSetup&)> arrange;
        const char* expect;
    } cases[] = {
        {"no book", [](JobSetup& s) { s.p.bookPath.clear(); }, "Книга не выбрана"},
        {"missing book", [](JobSetup&) {}, "не найдена"},
        {"book is a folder", [](JobSetup& s) { fs::create_directory(s.p.bookPath); }, "это папка"},
        {"no working folder",
         [](JobSetup& s) {
             writeCp1251Lines(s.p.bookPath, {"Текст."});
             s.p.workFolder = s.dir.str() + "/нет";
         },
         "Рабочий каталог"},
        {"book folder blocked by a file",
         [](JobSetup& s) {
             writeCp1251Lines(s.p.bookPath, {"Текст."});
             writeFile(s.p.workFolder + "/Книга", "x");
         },
         "Не удалось создать папку книги"},
        {"title leaves the working folder",
         [](JobSetup& s) {
             writeCp1251Lines(s.p.bookPath, {"Текст."});
             // This would resolve to the parent of the working folder.
             s.p.bookName = "..";
         },
         "за пределы рабочего каталога"},
        {"title outside cp1251",
         [](JobSetup& s) {
             writeCp1251Lines(s.p.bookPath, {"Текст."});
             // "ü" has no code in cp1251, the encoding in which the title goes into the resume
             // file.
             s.p.bookName = "Müller";
         },
         "название книги"},
        {"title with a line break (a file name may hold one)",
         [](JobSetup& s) {
             writeCp1251Lines(s.p.bookPath, {"Текст."});
             // The resume file holds one value to a line, so a break inside the title would shift
             // the lines after it.
             s.p.bookName = "Книга\nвторая";
         },
         "перевод строки"},
        {"working folder with a line break",
         [](JobSetup& s) {
             writeCp1251Lines(s.p.bookPath, {"Текст."});
             s.p.workFolder = s.dir.str() + "/раз\rдва";
             // The folder does exist, so the refusal is for its name; a lone "\r" counts as a line
             // break too.
             fs::create_directory(s.p.workFolder);
         },
         "перевод строки"},
    };
    for (auto& c : cases) {
        JobSetup s;
        c.arrange(s);
        RecordingObserver obs;
        const std::string m = refusalOfPrepare(s, obs);
        EXPECT_NE(m.find(c.expect), std::string::npos) << c.name << ": " << m;
        EXPECT_FALSE(fs::exists(s.resume())) << c.name;
        // Asks for a folder and not for mere existence, because one case puts a plain file of that
        // name there itself.
        EXPECT_FALSE(fs::is_directory(s.p.workFolder + "/Книга")) << c.name;
        EXPECT_TRUE(obs.events.empty()) << c.name;  // the window never left its layout
    }
}

// The resume file is checked before the book is prepared for it, and named.
TEST(ConversionJob, AResumeFileThatCannotBeWrittenIsToldBeforeAnyPreparation) {
    JobSetup s;
    writeCp1251Lines(s.p.bookPath, {"Текст."});
    fs::create_directory(s.resume());  // a folder where the resume file should be
    RecordingObserver obs;
    const std::string m = refusalOfPrepare(s, obs);
    EXPECT_NE(m.find("Файл продолжения «" + s.resume() + "» — не обычный файл"), std::string::npos)
        << m;
    // Not even a hidden preparation folder may have been left.
    EXPECT_TRUE(fs::is_empty(s.p.workFolder));
    EXPECT_TRUE(obs.events.empty());
}

TEST(ConversionJob, UnreadableBook) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    JobSetup s;
    writeCp1251Lines(s.p.bookPath, {"Текст."});
    fs::permissions(s.p.bookPath, fs::perms::none);
    EXPECT_NE(runMessage(s).find("нет права на чтение"), std::string::npos);
    EXPECT_FALSE(fs::exists(s.resume()));
}

TEST(ConversionJob, StopBetweenLinesLeavesNoResumeFile) {
    JobSetup s;
    writeCp1251Lines(s.p.bookPath, manyLines(100));
    // A resume file from an earlier run must come through a stopped one unchanged.
    writeFile(s.resume(), "keep");
    RecordingObserver obs;
    // Built here and not through run(), because the hook below needs the job to call requestStop()
    // on.
    ConversionJob job(s.p, nullptr, &obs);
    job.setResumePath(s.resume());
    obs.onPump = [&] {
        // The request comes from within prepare(), at the tenth pump, while the hundred lines are
        // being worked through.
        if (obs.pumps == 10) job.requestStop();
    };
    fs::create_directory(s.p.workFolder + "/Книга");
    writeFile(s.chunk("0001"), "old cut");
    PrepareResult r = job.prepare();
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(readFile(s.resume()), "keep");
    // The old cut stays whole; nothing of the new one is left anywhere.
    EXPECT_EQ(filesUnder(s.p.workFolder),
              (std::map<std::string, std::string>{{"Книга/0001.txt", "old cut"}}));
}

TEST(ConversionJob, CorpusChunksTrackTheBudget) {
    for (const char* book : {"pushkin_pikovaya_dama.txt", "chekhov_drama_na_okhote.txt",
                             "sologub_tyazhelye_sny.txt"}) {
        VOCARTA_REQUIRE_CORPUS(book);
        for (int minutes : {1, 15}) {
            JobSetup s;
            // The title now comes from the corpus file's name, so s.chunk() would point to the
            // wrong folder; the paths below use r.bookFolder.
            s.p.bookPath = corpusFile(book);
            s.p.chunkMinutes = minutes;
            ChunkTracker t;
            PrepareResult r = s.run(&t);
            const double budget = chunkBudget(s.p);
            // Must hold before t.chunks is indexed by the job's own chunk count.
            ASSERT_EQ(static_cast<int>(t.chunks.size()), r.chunks);
            std::int64_t total = 0;
            for (int k = 0; k < r.chunks; ++k) {
                const auto& lines = t.chunks[k];
                std::int64_t sum = 0;
                for (auto c : lines) sum += c;
                total += sum;
                if (k + 1 < r.chunks) {
                    ASSERT_FALSE(lines.empty());
                    // A chunk is closed by the line that takes it past budget - 150, so it exceeds
                    // that mark by no more than its last line. With a budget of 874.8 the mark is
                    // 724.8: a chunk at 700 takes one more line of 60 and closes at 760, below the
                    // limit of 784.8.
                    EXPECT_GT(sum, budget - 150) << book << " chunk " << k + 1;
                    EXPECT_LE(sum, budget - 150 + lines.back()) << book << " chunk " << k + 1;
                } else {
                    // The book ran out before the mark; past it, another chunk would have been
                    // opened.
                    EXPECT_LE(sum, budget - 150) << book << " last chunk";
                }
            }
            EXPECT_EQ(total, r.counted);
            int files = 0;
            for (auto& e : fs::directory_iterator(r.bookFolder)) (void)e, ++files;
            // The chapter list is written only when chapters were found.
            EXPECT_EQ(files, r.chunks + 1 + (r.chapters.empty() ? 0 : 1))
                << book << ": the chunks, the cut's record and its chapter list";
            EXPECT_EQ(readCp1251Lines(s.resume())[1], std::to_string(r.chunks));
        }
    }
}

TEST(ConversionJob, WriteFailureMidwayIsReportedAndGivesThePanelsBack) {
    JobSetup s;
    s.p.chunkMinutes = 1;
    s.p.narrationSpeed = s.p.speechSpeed = s.p.authorSpeed = 135;
    writeCp1251Lines(s.p.bookPath, manyLines(60));
    writeFile(s.resume(), "keep");
    RecordingObserver obs;
    // A folder where chunk 2 should go, made once the preparation shows chunk 2.
    obs.onPump = [&] {
        // Pumps also come before chunk 2 and after the folder is made; making a folder that
        // already exists does nothing, so repeated calls do no harm.
        if (obs.m_chunk != "0002") return;
        // The preparation folder's name is not known here, so the obstacle goes into every entry
        // of the working folder.
        for (auto& e : fs::directory_iterator(s.p.workFolder))
            fs::create_directory(e.path() / "0002.txt");
    };
    ConversionJob job(s.p, nullptr, &obs);
    job.setResumePath(s.resume());
    EXPECT_THROW(job.prepare(), vocarta::Error);
    EXPECT_EQ(readFile(s.resume()), "keep");
    // The unfinished cut is removed whole, together with the folder planted in it.
    EXPECT_TRUE(fs::is_empty(s.p.workFolder));
    // size() is unsigned: with fewer than three events the index below would wrap round.
    ASSERT_GE(obs.events.size(), 3u);
    EXPECT_EQ(obs.events[obs.events.size() - 3], "panels: 1");
}
