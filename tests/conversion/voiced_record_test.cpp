/*
 * Checks the record that remembers, for each chunk number, the hash of its text, the hash of its
 * voice settings and the total of chunks. The first test takes hashes of real files in a temporary
 * folder, sends them through a write and a read, and asks voicedFromSame about matches and
 * mismatches. It then overwrites the record by hand to see how damaged content is read. The second
 * test compares settings hashes with that of default JobParameters.
 */
#include "conversion/voiced_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/test_support.h"

using namespace vocarta::conversion;
using namespace vocarta::testing;
namespace fs = std::filesystem;

namespace {

TEST(VoicedRecord, WrittenWholeReadBackAndDamagedLinesLeftOut) {
    TempDir t;
    writeFile(t.file("0001.txt"), "текст");
    writeFile(t.file("0002.txt"), "текст ");
    const std::string a = chunkTextHash(t.file("0001.txt"));
    const std::string b = chunkTextHash(t.file("0002.txt"));
    EXPECT_EQ(a.size(), 16u);
    EXPECT_NE(a, b) << "one byte more is another text";
    EXPECT_EQ(chunkTextHash(t.file("0003.txt")), "") << "no file, no hash";
    const std::string settings = voiceSettingsHash(JobParameters{});
    writeVoicedRecord(t.str(), {{1, {a, settings, 2}}, {2, {b, settings, 2}}});
    VoicedRecord r = readVoicedRecord(t.str());
    ASSERT_EQ(r.size(), 2u);
    EXPECT_TRUE(voicedFromSame(r, 1, a, settings));
    EXPECT_FALSE(voicedFromSame(r, 1, b, settings));
    // Same chunk and same text, but other settings: both hashes must match before a chunk counts
    // as already voiced.
    EXPECT_FALSE(voicedFromSame(r, 1, a, voiceSettingsHash([] {
                                    JobParameters p;
                                    p.normalise = false;
                                    return p;
                                }())));
    EXPECT_FALSE(voicedFromSame(r, 3, a, settings));
    EXPECT_FALSE(voicedFromSame(r, 1, "", settings)) << "an unreadable text is never the same";
    EXPECT_EQ(r[2].total, 2);

    // Lines that are not whole are left out; the others still count.
    const std::string file = t.file(kVoicedRecordName);
    writeFile(file, "vocarta-voiced 1\r\n0001 " + a + " " + settings + " 2\r\n0002 " + b +
                        "\r\n00x3 " + a + " " + settings + " 3\r\n0004 " + a + " " + settings +
                        " 2\r\n");
    r = readVoicedRecord(t.str());
    EXPECT_EQ(r.size(), 1u);
    EXPECT_TRUE(r.count(1));
    // The data line is the whole one from above, so the wrong first line alone must empty the
    // result.
    writeFile(file, "something else\r\n0001 " + a + " " + settings + " 2\r\n");
    EXPECT_TRUE(readVoicedRecord(t.str()).empty());
}

// Every setting that changes a chunk's audio beyond its text changes the hash.
TEST(VoicedRecord, EverySettingOfTheSoundIsInTheSettingsHash) {
    const std::string base = voiceSettingsHash(JobParameters{});
    const std::pair<const char*, std::function<void(JobParameters&)>> changes[] = {
        {"voice", [](JobParameters& p) { p.voice = 3; }},
        {"no voice", [](JobParameters& p) { p.voice.reset(); }},
        {"narration speed", [](JobParameters& p) { p.narrationSpeed = 150; }},
        {"speech speed", [](JobParameters& p) { p.speechSpeed = 151; }},
        {"author speed", [](JobParameters& p) { p.authorSpeed = 152; }},
        {"narration pitch", [](JobParameters& p) { p.narrationPitch = 101; }},
        {"speech pitch", [](JobParameters& p) { p.speechPitch = 131; }},
        {"author pitch", [](JobParameters& p) { p.authorPitch = 91; }},
        {"pause", [](JobParameters& p) { p.paragraphPause = 400; }},
        {"tails", [](JobParameters& p) { p.trimTails = false; }},
        {"normalising", [](JobParameters& p) { p.normalise = false; }},
        {"encoder", [](JobParameters& p) { p.encoderPath = "/bin/true"; }},
        {"encoder options", [](JobParameters& p) { p.encoderOptions += "-q 2"; }},
    };
    for (const auto& [what, change] : changes) {
        // Fresh defaults for each row, so one change cannot hide behind another.
        JobParameters p;
        change(p);
        EXPECT_NE(voiceSettingsHash(p), base) << what;
    }
    // What does not touch the sound does not count.
    JobParameters p;
    // If these entered the hash, a new job count alone would make finished chunks look out of
    // date.
    p.jobs = 7;
    p.deleteTxt = false;
    p.shutDown = true;
    p.encoderTimeoutMs = 5000;
    EXPECT_EQ(voiceSettingsHash(p), base);
}

}  // namespace
