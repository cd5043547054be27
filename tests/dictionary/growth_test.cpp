// Rules that grow a line: bounded, reported, and the line kept as it stood before the rule.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>

#include "conversion/conversion_job.h"
#include "dictionary/dictionary.h"
#include "support/test_support.h"
#include "text/replace.h"

namespace vd = vocarta::dictionary;
namespace fs = std::filesystem;
using vocarta::testing::cp;
using vocarta::testing::utf8;

namespace {

vd::Dictionary markerDictionary(const std::vector<std::string>& utf8Lines) {
    std::vector<std::string> lines;
    for (const auto& l : utf8Lines) lines.push_back(cp(l));
    vd::Dictionary d;
    d.loadLines(lines, false);
    return d;
}

// The plain walk of the first `pairs` working pairs (case-folded ones only here).
std::string plainWalk(const vd::Dictionary& d, std::size_t pairs, std::string s) {
    for (std::size_t a = 0; a < pairs; ++a)
        vocarta::text::replaceAllNoCase(s, d.findTexts()[a], d.replacementTexts()[a]);
    return s;
}

}  // namespace

TEST(LineGrowth, StopsAtTheRuleThatPassesTheBound) {
    const std::vector<std::string> doubling(40, "*а*=аа");
    struct Case {
        const char* name;
        std::vector<std::string> rules;
        std::string line;
        std::optional<std::size_t> stopAt;  // the working pair reported, none: applied whole
    } cases[] = {
        // 4 letters "а": 4 * 2^k passes 16 * 14 + 4096 at the 11th rule.
        {"exponential", doubling, "мама мыла раму", 10},
        // One letter of a long line: the bound is 16 times the line.
        {"exponential, long line", doubling, std::string(20000, 'x') + "а", 18},
        // Growth within the bound is the plain walk.
        {"stress marks", {"мама=ма<ма", "раму=ра<му"}, "мама мыла раму", std::nullopt},
        {"ten doublings", std::vector<std::string>(10, "*а*=аа"), "мама мыла раму", std::nullopt},
        // A single rule that passes the bound at once, then a rule that would have applied.
        {"one long rule", {"*а*=" + std::string(5000, 'b'), "*м*=н"}, "мама", 0},
        // Shrinking is always allowed, also for a line over the absolute cap.
        {"shrinking a huge line",
         {"*а*=", "*б*=ббб"},
         std::string(vd::kMaxLineBytes + 10, 'x') + "аб",
         1},
    };
    for (const auto& c : cases) {
        const vd::Dictionary d = markerDictionary(c.rules);
        std::string line = cp(c.line);
        const std::string given = line;
        const auto stop = d.applyDictionary(line);
        ASSERT_EQ(stop.has_value(), c.stopAt.has_value()) << c.name;
        const std::size_t applied = stop ? stop->pair : d.findTexts().size();
        if (stop) {
            EXPECT_EQ(stop->pair, *c.stopAt) << c.name;
            EXPECT_EQ(stop->length, line.size()) << c.name;
            EXPECT_GT(stop->wouldBe, stop->limit) << c.name;
            EXPECT_EQ(stop->limit, vd::lineGrowthLimit(given.size())) << c.name;
        }
        EXPECT_LE(line.size(), vd::lineGrowthLimit(given.size())) << c.name;
        // The line as it stood before the rule that was stopped.
        EXPECT_EQ(line, plainWalk(d, applied, given)) << c.name;
    }
}

TEST(LineGrowth, MessageNamesTheRule) {
    const vd::Dictionary d = markerDictionary(std::vector<std::string>(30, "*а*=аа"));
    std::string line = cp("мама мыла раму");
    const auto stop = d.applyDictionary(line);
    ASSERT_TRUE(stop);
    const std::string m = d.growthMessage(*stop);
    EXPECT_NE(m.find("№11 «а=аа»"), std::string::npos) << m;
    EXPECT_NE(m.find("с 4106 до 8202 знаков"), std::string::npos) << m;
}

// Forty doublings of a 100,000-letter line would need 10^17 bytes: in a child process with
// little address space the application must finish with the memory it has.
TEST(LineGrowthDeathTest, MemoryStaysBounded) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves more address space than the limit allows";
#else
    const vd::Dictionary d = markerDictionary(std::vector<std::string>(40, "*а*=аа"));
    auto applyWithLittleMemory = [&d] {
        rlimit lim{};
        lim.rlim_cur = lim.rlim_max = std::size_t{1} << 30;
        setrlimit(RLIMIT_AS, &lim);
        std::string line = cp(std::string(100000, 'a') + "а а");
        const auto stop = d.applyDictionary(line);
        std::exit(stop && line.size() <= vd::kMaxLineBytes ? 0 : 1);
    };
    EXPECT_EXIT(applyWithLittleMemory(), ::testing::ExitedWithCode(0), "");
#endif
}

// A book line through the whole preparation: the rule is reported once to the observer, the
// chunk files are written in full and none is left empty.
TEST(LineGrowth, PreparationReportsTheRuleOnceAndWritesEveryChunk) {
    vocarta::testing::TempDir dir;
    const std::string dict = dir.file("рост.dic");
    vocarta::testing::writeCp1251Lines(dict, std::vector<std::string>(25, "*а*=аа"));
    vd::Dictionary d;
    d.load(dict, false);
    std::vector<std::string> book;
    for (int k = 0; k < 400; ++k)
        book.push_back("Мама мыла раму, строка " + std::to_string(k) + ".");
    vocarta::conversion::JobParameters p;
    p.workFolder = dir.str();
    p.bookPath = dir.file("Книга.txt");
    p.chunkMinutes = 1;
    vocarta::testing::writeCp1251Lines(p.bookPath, book);
    vocarta::testing::RecordingObserver obs;
    vocarta::conversion::ConversionJob job(p, &d, &obs);
    job.setResumePath(dir.file("Vocarta.tmp"));
    const auto r = job.prepare();
    ASSERT_EQ(obs.warnings.size(), 1u);
    EXPECT_NE(obs.warnings[0].find("«а=аа»"), std::string::npos) << obs.warnings[0];
    ASSERT_GT(r.chunks, 1);
    for (const auto& e : fs::directory_iterator(r.bookFolder)) {
        EXPECT_GT(fs::file_size(e.path()), 0u) << e.path();
        // A book line of about 30 letters comes out far below the bound.
        for (const auto& l : vocarta::testing::readCp1251Lines(e.path().string()))
            EXPECT_LE(l.size(), vd::lineGrowthLimit(200)) << e.path();
    }
}
