// Converting a voiced book again with the CLI: only the chunks whose text (after the
// dictionary) or voice settings changed are voiced anew, counted by the runs of an encoder
// that notes each one before it is lame. Kept MP3s stay the very files they were, with their
// track totals right; a changed cut waits whole beside the book folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "conversion/encoder_command.h"
#include "conversion/resume_file.h"
#include "conversion/voiced_record.h"
#include "support/test_support.h"
#include "tagging/chapter_list.h"
#include "text/error.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

std::string chunkFile(const std::string& folder, int k, const std::string& ext) {
    char n[16];
    std::snprintf(n, sizeof n, "%04d.", k);
    return folder + "/" + n + ext;
}

std::string trackTag(const std::string& mp3) {
    TagLib::MPEG::File f(mp3.c_str(), false);
    if (!f.hasID3v2Tag()) return {};
    const auto& frames = f.ID3v2Tag()->frameListMap()["TRCK"];
    return frames.isEmpty() ? std::string() : frames.front()->toString().to8Bit(true);
}

class Revoice : public ::testing::Test {
  protected:
    void SetUp() override {
        try {
            conversion::resolveEncoder("");
        } catch (const Error&) {
            GTEST_SKIP() << "lame is not installed";
        }
        book = writeFixtureBook(d.str(), "Паром", 2);
        encoder = d.file("counting-lame.sh");
        writeFile(encoder, "#!/bin/sh\n" + std::string(kTrialToLame) + "echo run >> '" +
                               d.file("runs") + "'\nexec lame \"$@\"\n");
        fs::permissions(encoder, fs::perms::owner_all);
        folder = d.file("Паром");
    }

    std::vector<std::string> options(const std::vector<std::string>& dictionary,
                                     const std::vector<std::string>& more) {
        writeCp1251Lines(d.file("слова.dic"), dictionary);
        std::vector<std::string> v = {"--minutes",   "1",      "--speed",
                                      "135,135,135", "--dict", d.file("слова.dic"),
                                      "--jobs",      "2"};
        v.insert(v.end(), more.begin(), more.end());
        return v;
    }

    // Converts the book; the number of encoder runs it took.
    int convert(const std::vector<std::string>& dictionary, std::vector<std::string> more = {}) {
        fs::remove(d.file("runs"));
        std::vector<std::string> args = {cliPath(), "convert", book, "--encoder", encoder};
        for (const auto& o : options(dictionary, more)) args.push_back(o);
        last = runCommand(args, d.str());
        EXPECT_EQ(last.exitCode, 0) << last.err;
        std::ifstream in(d.file("runs"));
        int n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    }

    // The chunks the same options cut whose text holds `word`, prepared in a folder apart.
    std::vector<int> chunksWith(const std::string& word, const std::vector<std::string>& dictionary,
                                int& chunks) {
        TempDir other;
        std::vector<std::string> args = {cliPath(), "prepare", book, "--workdir", other.str()};
        for (const auto& o : options(dictionary, {})) args.push_back(o);
        args.erase(std::find(args.begin(), args.end(), "--jobs"), args.end());
        auto r = runCommand(args, other.str());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        chunks = conversion::readResumeFile(other.file("Vocarta.tmp")).lastChunk;
        std::vector<int> v;
        for (int k = 1; k <= chunks; ++k) {
            bool has = false;
            for (const auto& line : readCp1251Lines(chunkFile(other.file("Паром"), k, "txt")))
                has = has || line.find(word) != std::string::npos;
            if (has) v.push_back(k);
        }
        return v;
    }

    int lastChunk() { return conversion::readResumeFile(d.file("Vocarta.tmp")).lastChunk; }

    // Each MP3 of the book folder by the file it is (device and inode) and its time.
    std::map<int, std::pair<ino_t, std::int64_t>> mp3Files() {
        std::map<int, std::pair<ino_t, std::int64_t>> m;
        for (int k = 1; k <= lastChunk(); ++k) {
            struct stat st {};
            if (::stat(chunkFile(folder, k, "mp3").c_str(), &st) == 0)
                m[k] = {st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
        }
        return m;
    }

    std::vector<fs::path> oldCuts() {
        std::vector<fs::path> v;
        for (auto& e : fs::directory_iterator(d.path()))
            if (e.is_directory() && e.path() != fs::path(folder)) v.push_back(e.path());
        return v;
    }

    void expectWholeBookTagged() {
        const int total = lastChunk();
        for (int k = 1; k <= total; ++k) {
            EXPECT_TRUE(fs::exists(chunkFile(folder, k, "mp3"))) << k;
            EXPECT_EQ(trackTag(chunkFile(folder, k, "mp3")),
                      std::to_string(k) + "/" + std::to_string(total))
                << k;
        }
        for (auto& e : fs::directory_iterator(folder))
            EXPECT_FALSE(e.is_directory()) << "nothing nested in the book folder: " << e.path();
    }

    TempDir d;
    std::string book, encoder, folder;
    RunResult last;
};

const std::vector<std::string> kFirstDictionary = {"пароход=паро<ход"};
const std::vector<std::string> kBellDictionary = {"пароход=паро<ход", "колокол=ко<локол"};

TEST_F(Revoice, AOneWordDictionaryChangeVoicesOnlyTheChunksWithThatWord) {
    const int first = convert(kFirstDictionary);
    const int total = lastChunk();
    ASSERT_EQ(first, total);
    ASSERT_GE(total, 3);
    EXPECT_TRUE(fs::exists(fs::path(folder) / conversion::kVoicedRecordName));

    // The same book, dictionary and settings: nothing to voice, the same files, no old cut,
    // the chapters heard where the speech put them.
    const auto chapters = tagging::readChapterList(folder);
    ASSERT_FALSE(chapters.empty());
    auto before = mp3Files();
    EXPECT_EQ(convert(kFirstDictionary), 0) << last.out;
    EXPECT_EQ(mp3Files(), before);
    EXPECT_TRUE(oldCuts().empty());
    const auto chaptersAgain = tagging::readChapterList(folder);
    ASSERT_EQ(chaptersAgain.size(), chapters.size());
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        EXPECT_EQ(chaptersAgain[i].seconds, chapters[i].seconds) << chapters[i].title;
        EXPECT_EQ(chaptersAgain[i].timeSource, chapters[i].timeSource) << chapters[i].title;
    }
    EXPECT_NE(last.out.find("без изменений оставлены (" + std::to_string(total) + ")"),
              std::string::npos)
        << last.out;
    expectWholeBookTagged();

    // One rule more: only the chunks that hold its word are voiced again.
    int chunks = 0;
    const std::vector<int> changed = chunksWith("ко<локол", kBellDictionary, chunks);
    ASSERT_EQ(chunks, total);
    ASSERT_FALSE(changed.empty());
    ASSERT_LT(changed.size(), static_cast<std::size_t>(total)) << "a word of some chunks only";
    before = mp3Files();
    EXPECT_EQ(convert(kBellDictionary), static_cast<int>(changed.size())) << last.out;
    const auto after = mp3Files();
    for (int k = 1; k <= total; ++k) {
        const bool revoiced = std::find(changed.begin(), changed.end(), k) != changed.end();
        if (!revoiced) {
            EXPECT_EQ(after.at(k), before.at(k)) << "chunk " << k << " was kept";
        }
    }
    expectWholeBookTagged();
    // The cut changed: the old one waits whole beside the book folder, its MP3s all there.
    const auto old = oldCuts();
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0].filename().string().rfind("Паром (прежняя нарезка ", 0), 0u) << old[0];
    for (int k = 1; k <= total; ++k)
        EXPECT_TRUE(fs::exists(chunkFile(old[0].string(), k, "mp3"))) << k;
}

TEST_F(Revoice, OtherVoiceSettingsOrALongerBookVoiceWhatTheyChange) {
    const int first = convert(kFirstDictionary);
    const int total = lastChunk();
    ASSERT_EQ(first, total);

    // Another encoder option: every chunk sounds different.
    EXPECT_EQ(convert(kFirstDictionary, {"--encoder-options", "-b 32 -m m"}), total);
    EXPECT_EQ(convert(kFirstDictionary, {"--encoder-options", "-b 32 -m m"}), 0);

    // A longer book: the chunks before the end are kept and tagged with the new total.
    std::string text = readFile(book);
    writeFile(book, text + readFile(fixture("convert_book.txt")));
    const int runs = convert(kFirstDictionary, {"--encoder-options", "-b 32 -m m"});
    const int longer = lastChunk();
    ASSERT_GT(longer, total);
    EXPECT_GE(runs, longer - total);
    EXPECT_LT(runs, longer) << "some chunks are the same as before";
    expectWholeBookTagged();
}

// With the texts and WAVs kept, a chunk's text stays beside its MP3: still nothing to voice.
TEST_F(Revoice, KeptTextsAreNoReasonToVoiceAgain) {
    const std::vector<std::string> keep = {"--keep-txt", "--keep-wav"};
    const int first = convert(kFirstDictionary, keep);
    const int total = lastChunk();
    ASSERT_EQ(first, total);
    const auto before = mp3Files();
    EXPECT_EQ(convert(kFirstDictionary, keep), 0) << last.out;
    EXPECT_EQ(mp3Files(), before);
    for (int k = 1; k <= total; ++k)
        for (const char* ext : {"txt", "wav", "mp3"})
            EXPECT_TRUE(fs::exists(chunkFile(folder, k, ext))) << k << ext;
    // Without --keep-txt the texts of kept chunks go, as those of voiced ones do; the WAVs too.
    EXPECT_EQ(convert(kFirstDictionary, {"--keep-wav"}), 0) << last.out;
    for (int k = 1; k <= total; ++k) {
        EXPECT_FALSE(fs::exists(chunkFile(folder, k, "txt"))) << k;
        EXPECT_TRUE(fs::exists(chunkFile(folder, k, "wav"))) << k;
    }
    EXPECT_EQ(convert(kFirstDictionary), 0) << last.out;
    for (int k = 1; k <= total; ++k) EXPECT_FALSE(fs::exists(chunkFile(folder, k, "wav"))) << k;
    expectWholeBookTagged();
}

}  // namespace
}  // namespace vocarta::testing
