// Written forms from real books and how a reader says them (tests/fixtures/
// normalisation-cases.tsv): `say --phonemes` of the written form must give the phonemes of
// the spoken words (any of the alternatives after " | "), stress marks and pauses aside.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/test_support.h"

namespace vocarta {
namespace {

using testing::cliPath;
using testing::runCommand;
using testing::RunResult;

struct SpokenCase {
    std::string written;
    std::vector<std::string> spoken;
};

std::vector<SpokenCase> loadCases() {
    std::vector<SpokenCase> cases;
    std::ifstream in(testing::fixture("normalisation-cases.tsv"));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        SpokenCase c{line.substr(0, tab), {}};
        std::string rest = line.substr(tab + 1);
        for (std::size_t from = 0;;) {
            std::size_t bar = rest.find(" | ", from);
            c.spoken.push_back(rest.substr(from, bar - from));
            if (bar == std::string::npos) break;
            from = bar + 3;
        }
        cases.push_back(c);
    }
    return cases;
}

// The phonemes of all clauses as one line, without stress marks and pauses.
std::string phonemes(const std::vector<std::string>& sayArgs) {
    // Without the stress dictionary: the written and the spoken form would get different marks.
    std::vector<std::string> argv = {cliPath(), "say", "--phonemes", "--no-dict"};
    argv.insert(argv.end(), sayArgs.begin(), sayArgs.end());
    RunResult r = runCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string out;
    bool blank = true;
    for (char c : r.out) {
        if (c == '\'' || c == ',' || c == '_') continue;
        bool space = c == ' ' || c == '\n';
        if (space && !blank) out += ' ';
        if (!space) out += c;
        blank = space;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

class SpokenCases : public ::testing::TestWithParam<SpokenCase> {};

TEST_P(SpokenCases, SoundAsTheReaderSaysThem) {
    const SpokenCase& c = GetParam();
    std::string got = phonemes({c.written});
    std::string wanted;
    for (const std::string& s : c.spoken) {
        std::string p = phonemes({"--no-normalise", s});
        if (p == got) return;
        wanted += "\n  " + s + ": " + p;
    }
    ADD_FAILURE() << c.written << ": " << got << "\nwanted one of:" << wanted;
}

TEST(SpokenCasesFile, IsHere) {
    EXPECT_FALSE(loadCases().empty());
}

INSTANTIATE_TEST_SUITE_P(Fixture, SpokenCases, ::testing::ValuesIn(loadCases()),
                         [](const auto& info) { return "row" + std::to_string(info.index + 1); });

// The switch: without normalising, eSpeak gets the text as written.
TEST(SayNormalising, NoNormaliseSpeaksTheTextAsWritten) {
    EXPECT_NE(phonemes({"Глава XII"}), phonemes({"--no-normalise", "Глава XII"}));
    EXPECT_EQ(phonemes({"Глава XII"}), phonemes({"--no-normalise", "Глава двенадцатая"}));
}

}  // namespace
}  // namespace vocarta
