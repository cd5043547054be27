// A file that is no dictionary, named where a dictionary belongs (--dict of prepare, convert,
// batch and say; the files of dict show, save and check): every command refuses it by the
// same rule, with exit code 1 and a Russian message, before anything is prepared or written.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/cli_run.h"
#include "support/test_support.h"

using namespace vocarta::testing;
namespace fs = std::filesystem;

namespace {

// What a run may leave in the current directory when it goes ahead.
std::vector<std::string> leftIn(const fs::path& dir) {
    std::vector<std::string> v;
    for (auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

TEST(DictionaryOption, AFileThatIsNoDictionaryIsRefusedByEveryCommand) {
    TempDir t;
    ScopedCwd cwd(t.path());
    writeCp1251Lines(t.file("b.txt"), {"Он посмотрел на часы."});
    // A program and a book: bytes that are no text, and text without a single rule.
    const std::string program = "/bin/ls";
    writeCp1251Lines(t.file("рассказ.txt"), {"Жили-были дед да баба.", "Была у них курочка."});
    const std::string book = t.file("рассказ.txt");
    const std::vector<std::string> before = leftIn(t.path());

    struct Case {
        std::vector<std::string> words;  // the command (and its action)
        std::vector<std::string> args;   // {} stands for the file that is no dictionary
    };
    const std::vector<Case> cases = {
        {{"prepare"}, {"b.txt", "--dict", "{}"}},
        {{"prepare"}, {"b.txt", "--dict", fixture("dict_markers.dic"), "--dict", "{}"}},
        {{"prepare"}, {"b.txt", "--dict", "{}", "--with-default-dict"}},
        {{"convert"}, {"b.txt", "--dict", "{}"}},
        {{"convert"}, {"b.txt", "--single-file", "--dict", "{}"}},
        {{"batch"}, {"b.txt", "--dict", "{}"}},
        {{"say"}, {"часы", "--dict", "{}", "-o", t.file("say.wav")}},
        {{"dict", "show"}, {"{}"}},
        {{"dict", "save"}, {"{}", "--version", "00001", "--dir", t.str()}},
        {{"dict", "check"}, {"{}"}},
        {{"dict", "check"}, {fixture("dict_markers.dic"), "{}"}},
    };
    for (const std::string& notADictionary : {program, book}) {
        for (const Case& c : cases) {
            std::vector<std::string> args = c.args;
            for (auto& a : args)
                if (a == "{}") a = notADictionary;
            std::string shown;
            for (const auto& w : c.words) shown += w + " ";
            for (const auto& a : args) shown += a + " ";
            SCOPED_TRACE(shown);
            CliRun r = runCli(c.words, args);
            EXPECT_EQ(r.code, 1) << r.err;
            EXPECT_NE(r.err.find("«" + notADictionary + "» не похож на словарь"), std::string::npos)
                << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(leftIn(t.path()), before) << "nothing prepared, saved or written";
        }
    }

    // The same commands still take a dictionary, an empty one among them.
    writeFile(t.file("пустой.dic"), "");
    CliRun r = runCli({"prepare"}, {"b.txt", "--dict", fixture("dict_markers.dic"), "--dict",
                                    t.file("пустой.dic")});
    EXPECT_EQ(r.code, 0) << r.err;
    r = runCli({"dict", "check"}, {fixture("dict_markers.dic")});
    EXPECT_EQ(r.code, 0) << r.err;
}
