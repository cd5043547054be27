// The voice calibration kept on disk: exact round trip, every damaged or foreign file
// ignored and measured again, a cache that cannot be written never in the way, a key that
// follows everything the measurement depends on, and a run from the cache that speaks
// exactly like a measuring one.
#include "speech/calibration_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "support/calibration_say.h"
#include "support/scoped_env.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace vocarta {
namespace {

using speech::CalibrationCache;
using speech::CalibrationSource;
using speech::PitchCurve;
using speech::RateCurve;
using testing::TempDir;

// Values no short decimal writes exactly.
PitchCurve samplePitch() {
    PitchCurve c;
    // Each point is a setting, a pitch in Hz and a level. 61.0 / 0.9 has no finite decimal form,
    // and nextafter gives the closest double above 80, so a writer that rounds loses bits here.
    // The damage tests search the written text for 3001.1 and for the start of the line of setting
    // 99, so changing these values means changing those tests as well.
    c.points = {{0, 61.0 / 0.9, 2580.0 / 0.9},
                {10, std::nextafter(80.0, 90.0), 3001.1},
                {50, 0.1 + 119.2, std::sqrt(2.0) * 2000},
                {99, 190.00000000000003, 2e4 / 7}};
    return c;
}

RateCurve sampleRate() {
    RateCurve c;
    // Pairs of a rate setting and the speed measured at it. The settings matter too: a later test
    // swaps 210 for one that is never measured.
    c.points = {{90, 70.0 / 0.9}, {130, 100.0 + 1.0 / 3}, {210, std::nextafter(170.0, 0.0)}};
    return c;
}

bool sameBits(double a, double b) {
    // Compares the bytes, because == would accept 0.0 for -0.0 and would never accept a NaN.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void expectSame(const PitchCurve& a, const PitchCurve& b) {
    // A failed ASSERT leaves only this helper, not the test that called it, but it does keep the
    // loop from indexing past the shorter curve.
    ASSERT_EQ(a.points.size(), b.points.size());
    for (std::size_t i = 0; i < a.points.size(); ++i) {
        EXPECT_EQ(a.points[i].setting, b.points[i].setting);
        EXPECT_TRUE(sameBits(a.points[i].hz, b.points[i].hz)) << i;
        EXPECT_TRUE(sameBits(a.points[i].level, b.points[i].level)) << i;
    }
}

void expectSame(const RateCurve& a, const RateCurve& b) {
    ASSERT_EQ(a.points.size(), b.points.size());
    for (std::size_t i = 0; i < a.points.size(); ++i) {
        EXPECT_EQ(a.points[i].first, b.points[i].first);
        EXPECT_TRUE(sameBits(a.points[i].second, b.points[i].second)) << i;
    }
}

// The key is itself a text of several lines and is written into the file, which is how a file made
// for another voice or format is recognised.
const std::string kKey = "vocarta voice calibration\nformat 1\nvoice ru+m1\nsample-rate 22050\n";

TEST(CalibrationCache, CurvesComeBackBitForBitFromTheTextAndFromTheFolder) {
    // First the text alone, without a folder, so a failure here lies in the writing or parsing and
    // not in the handling of files.
    auto pitch =
        speech::parsePitchCalibration(speech::serialiseCalibration(kKey, samplePitch()), kKey);
    ASSERT_TRUE(pitch);
    expectSame(*pitch, samplePitch());
    auto rate =
        speech::parseRateCalibration(speech::serialiseCalibration(kKey, sampleRate()), kKey);
    ASSERT_TRUE(rate);
    expectSame(*rate, sampleRate());

    TempDir dir;
    CalibrationCache cache(dir.file("cache"));
    // Both measuring functions raise the same counter: after the first two calls it stands at 2,
    // and it must stay there when the curves come from the folder.
    int measured = 0;
    auto measurePitch = [&] {
        ++measured;
        return samplePitch();
    };
    auto measureRate = [&] {
        ++measured;
        return sampleRate();
    };
    expectSame(cache.pitchCurve(kKey, measurePitch), samplePitch());
    expectSame(cache.rateCurve(kKey, measureRate), sampleRate());
    EXPECT_EQ(measured, 2);
    expectSame(cache.pitchCurve(kKey, measurePitch), samplePitch());
    expectSame(cache.rateCurve(kKey, measureRate), sampleRate());
    EXPECT_EQ(measured, 2) << "the second time both come from the folder";

    // An ordinary user file, and no temporary file left beside it.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir.file("cache"))) {
        ++files;
        EXPECT_EQ(e.path().extension(), ".txt") << e.path();
        struct stat st {};
        ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
        // The mask can only be read by setting a new one, so it is put back at once. With a mask
        // of 022 the expected mode is 0644.
        mode_t mask = ::umask(022);
        ::umask(mask);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    }
    // One file for each kind of curve: pitch and rate share a key here and still must not
    // overwrite each other.
    EXPECT_EQ(files, 2);
}

TEST(CalibrationCache, DamagedOrForeignTextIsNeverTaken) {
    const std::string good = speech::serialiseCalibration(kKey, samplePitch());
    // The undamaged text must be accepted first; otherwise every refusal below would prove
    // nothing.
    ASSERT_TRUE(speech::parsePitchCalibration(good, kKey));
    // Every cut-off file, down to nothing.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(speech::parsePitchCalibration(good.substr(0, n), kKey)) << n;

    // Replaces the first match only. A pattern that is not found fails the test, because the text
    // would then stay undamaged and its case would no longer test what its name says.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        std::size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    // Each case breaks one rule of the format. Patterns that begin with a line break match the
    // setting at the start of a line, not digits inside a value. Setting 15 still lies between 0
    // and 50, so only the list of measured settings can refuse it, while 60 comes before 50 and
    // breaks the order. A pitch of 110 at setting 99 is lower than the 119.3 at setting 50.
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"another key", replaced("voice ru+m1", "voice ru+m2")},
        {"another format", replaced("format 1", "format 2")},
        {"more points announced", replaced("points 4", "points 5")},
        {"fewer points announced", replaced("points 4", "points 3")},
        {"one point only", speech::serialiseCalibration(kKey, PitchCurve{{{50, 100, 1000}}})},
        {"no points", speech::serialiseCalibration(kKey, PitchCurve{})},
        {"a setting never measured", replaced("\n10 ", "\n15 ")},
        {"settings out of order", replaced("\n10 ", "\n60 ")},
        {"pitch falling", replaced("\n99 190", "\n99 110")},
        {"pitch not a number", replaced("\n99 190", "\n99 nan")},
        {"pitch far too high", replaced("\n99 190", "\n99 19000")},
        {"level zero",
         speech::serialiseCalibration(kKey, PitchCurve{{{0, 80, 1000}, {10, 90, 0}}})},
        {"level negative", replaced(" 3001.1\n", " -3001.1\n")},
        {"a decimal comma", replaced(" 3001.1\n", " 3001,1\n")},
        {"a value missing", replaced(" 3001.1\n", "\n")},
        {"a value too many", replaced(" 3001.1\n", " 3001.1 7\n")},
        {"no end line", replaced("end\n", "")},
        {"more after the end", good + "0 1 2\n"},
        {"zero bytes", std::string(good.size(), '\0')},
    };
    for (const Case& c : cases) EXPECT_FALSE(speech::parsePitchCalibration(c.text, kKey)) << c.name;
    // The text is intact here; the empty key alone must be enough to refuse it.
    EXPECT_FALSE(speech::parsePitchCalibration(good, "")) << "no key, no cache";

    const std::string rate = speech::serialiseCalibration(kKey, sampleRate());
    ASSERT_TRUE(speech::parseRateCalibration(rate, kKey));
    for (std::size_t n = 0; n < rate.size(); ++n)
        EXPECT_FALSE(speech::parseRateCalibration(rate.substr(0, n), kKey)) << n;
    // Both texts carry the same key, so the kind of curve has to be told from the rest of the
    // text.
    EXPECT_FALSE(speech::parseRateCalibration(good, kKey)) << "a pitch file";
    EXPECT_FALSE(speech::parsePitchCalibration(rate, kKey)) << "a rate file";
    std::string slow = rate;
    // 240 still follows 130 in order, so the line is refused for its setting alone.
    slow.replace(slow.find("\n210 "), 5, "\n240 ");
    EXPECT_FALSE(speech::parseRateCalibration(slow, kKey)) << "a rate never measured";
}

TEST(CalibrationCache, ADamagedFileIsMeasuredAgainAndRepaired) {
    TempDir dir;
    CalibrationCache cache(dir.str());
    // Asking the cache for the path puts the bad text exactly where the cache will look for it.
    const std::string file = cache.fileFor("pitch", kKey);
    const std::string other = "vocarta voice calibration\nformat 1\nvoice ru+f1\n";
    // Four kinds of damage: a fragment without a key, a sound file of another voice, a text cut
    // off after 150 characters, and an empty file.
    for (const std::string& bad :
         {std::string("points 4\n"), speech::serialiseCalibration(other, samplePitch()),
          speech::serialiseCalibration(kKey, samplePitch()).substr(0, 150), std::string()}) {
        testing::writeFile(file, bad);
        int measured = 0;
        auto measure = [&] {
            ++measured;
            return samplePitch();
        };
        // The first call must measure and overwrite the bad file; the second must find the new
        // one, so the counter stays at 1.
        expectSame(cache.pitchCurve(kKey, measure), samplePitch());
        EXPECT_EQ(measured, 1);
        expectSame(cache.pitchCurve(kKey, measure), samplePitch());
        EXPECT_EQ(measured, 1) << "the file was written again";
    }
    // A folder where the file should be is left alone.
    fs::remove(file);
    fs::create_directory(file);
    int measured = 0;
    auto measure = [&] {
        ++measured;
        return samplePitch();
    };
    cache.pitchCurve(kKey, measure);
    cache.pitchCurve(kKey, measure);
    // Nothing could be stored, so each call measures, and the caller still gets its curve without
    // an error.
    EXPECT_EQ(measured, 2);
    EXPECT_TRUE(fs::is_directory(file));
}

TEST(CalibrationCache, AFolderThatCannotBeMadeOnlyMeansMeasuringEveryTime) {
    TempDir dir;
    testing::writeFile(dir.file("plain-file"), "x");
    // The first folder is itself a plain file, the second would need that file as its parent.
    // Neither can be made.
    for (const std::string& folder : {dir.file("plain-file"), dir.file("plain-file/vocarta")}) {
        CalibrationCache cache(folder);
        int measured = 0;
        for (int i = 0; i < 2; ++i)
            expectSame(cache.rateCurve(kKey,
                                       [&] {
                                           ++measured;
                                           return sampleRate();
                                       }),
                       sampleRate());
        EXPECT_EQ(measured, 2) << folder;
    }
    // The file in the way must keep its content.
    EXPECT_EQ(testing::readFile(dir.file("plain-file")), "x");
    int measured = 0;
    // An empty folder name means that there is no cache; the curve is simply measured.
    CalibrationCache none("");
    none.pitchCurve(kKey, [&] {
        ++measured;
        return samplePitch();
    });
    EXPECT_EQ(measured, 1);
}

// A small eSpeak data folder: the files the key looks at.
struct FakeData {
    TempDir dir;
    // Built from dir, so it must be declared after it.
    std::string data = dir.file("espeak-ng-data");
    FakeData() {
        fs::create_directories(data + "/lang/zle");
        fs::create_directories(data + "/voices/!v");
        // Each file holds its own name as its content, which gives sizes that the edits below can
        // change: phondata has 8 bytes, phondata2 has 9.
        for (const char* f : {"phondata", "phontab", "phonindex", "intonations", "ru_dict"})
            testing::writeFile(data + "/" + f, f);
        testing::writeFile(data + "/lang/zle/ru", "name Russian\nlanguage ru\n");
        testing::writeFile(data + "/lang/zle/ru-LV", "name Russian (Latvia)\nlanguage ru-lv 2\n");
        // The part of a voice name after the plus sign is a file in this folder: ru+m1 uses
        // lang/zle/ru together with m1.
        testing::writeFile(data + "/voices/!v/m1", "language variant\npitch 82 118\n");
    }
};

TEST(CalibrationCache, TheKeyFollowsEverythingTheMeasurementDependsOn) {
    FakeData fake;
    const CalibrationSource base{"1.51", fake.data, "ru+m1", 22050};
    const std::string key = speech::calibrationKey(base, "pitch");
    // An empty key would make the comparisons below pass for the wrong reason.
    ASSERT_FALSE(key.empty());
    EXPECT_EQ(speech::calibrationKey(base, "pitch"), key);
    EXPECT_NE(key.find("format " + std::to_string(speech::kCalibrationFormat) + "\n"),
              std::string::npos);

    // The engine's private folder links to the system's data and sits at a new place in
    // every process: the same key.
    TempDir other;
    // Everything but the voices is linked, and the variant file is a copy with a time of its own.
    // For the key to stay the same it may hold neither the path of the folder nor the time of the
    // variant file, and it must look through the links to the real data.
    const std::string linked = other.file("espeak-ng-data");
    fs::create_directories(linked + "/voices/!v");
    for (const auto& e : fs::directory_iterator(fake.data))
        if (e.path().filename() != "voices")
            fs::create_symlink(e.path(), linked / e.path().filename());
    fs::copy_file(fake.data + "/voices/!v/m1", linked + "/voices/!v/m1");
    EXPECT_EQ(speech::calibrationKey({"1.51", linked, "ru+m1", 22050}, "pitch"), key);

    // A row changes the source, the kind or, through edit, the files on disk. An empty edit means
    // that the files stay as they are.
    struct Change {
        const char* name;
        CalibrationSource source;
        std::function<void()> edit;
        const char* kind = "pitch";
    };
    // An edit changes the shared folder for good. A new row that changes only the source or the
    // kind belongs before the first edit, while the data is still the same as when the first key
    // was made.
    const Change changes[] = {
        {"kind", base, {}, "rate"},
        {"eSpeak version", {"1.52", fake.data, "ru+m1", 22050}, {}},
        {"voice", {"1.51", fake.data, "ru+m2", 22050}, {}},
        {"no variant", {"1.51", fake.data, "ru", 22050}, {}},
        {"sample rate", {"1.51", fake.data, "ru+m1", 16000}, {}},
        {"variant file", base,
         [&] {
             // The new text is exactly as long as the old one, so a key that looked only at the
             // size would miss this change.
             testing::writeFile(fake.data + "/voices/!v/m1", "language variant\npitch 97 122\n");
         }},
        {"voice file", base,
         [&] {
             testing::writeFile(fake.data + "/lang/zle/ru",
                                "name Russian\nlanguage ru\nspeed 90\n");
         }},
        {"phoneme data size", base,
         [&] { testing::writeFile(fake.data + "/phondata", "phondata2"); }},
        {"phoneme data time", base,
         [&] {
             // Only the time is moved, and backwards: a file replaced by an older one must count
             // as changed too.
             fs::last_write_time(
                 fake.data + "/phontab",
                 fs::last_write_time(fake.data + "/phontab") - std::chrono::hours(1));
         }},
        {"dictionary", base, [&] { testing::writeFile(fake.data + "/ru_dict", "ru_dict, newer"); }},
    };
    for (const Change& c : changes) {
        if (c.edit) c.edit();
        const std::string changed = speech::calibrationKey(c.source, c.kind);
        EXPECT_FALSE(changed.empty()) << c.name;
        EXPECT_NE(changed, key) << c.name;
        CalibrationCache cache("/somewhere");
        // A new key must also lead to a new file, so that two configurations do not keep
        // overwriting each other's curves. The folder need not exist, since the cache is only
        // asked for names here.
        EXPECT_NE(cache.fileFor(c.kind, changed), cache.fileFor("pitch", key)) << c.name;
    }

    // The Latvian voice is found under its file's spelling; no data, no key.
    EXPECT_NE(speech::calibrationKey({"1.51", fake.data, "ru-lv", 22050}, "rate")
                  .find("voice-file lang/zle/ru-LV "),
              std::string::npos);
    // Without a key nothing is taken from the cache. That holds for an unknown voice, for a
    // missing data folder, and for a version with a line break, which would add a line of its own
    // to a key that is built of lines.
    EXPECT_EQ(speech::calibrationKey({"1.51", fake.data, "xx", 22050}, "rate"), "");
    EXPECT_EQ(speech::calibrationKey({"1.51", fake.dir.file("none"), "ru", 22050}, "rate"), "");
    EXPECT_EQ(speech::calibrationKey({"1.51\nformat 9", fake.data, "ru", 22050}, "rate"), "");
}

using testing::ScopedEnv;

TEST(CalibrationCache, FolderFromTheEnvironment) {
    // A null pointer stands for a variable that is not set. An empty or relative XDG_CACHE_HOME is
    // passed over in favour of the home folder, and without a home folder there is no cache. The
    // switch turns the cache off with 1 but not with 0.
    struct Case {
        const char *xdg, *home, *off;
        std::string folder;
    } cases[] = {
        {"/x/cache", "/home/u", nullptr, "/x/cache/vocarta"},
        {nullptr, "/home/u", nullptr, "/home/u/.cache/vocarta"},
        {"", "/home/u", nullptr, "/home/u/.cache/vocarta"},
        {"relative/cache", "/home/u", nullptr, "/home/u/.cache/vocarta"},
        {nullptr, nullptr, nullptr, ""},
        {nullptr, "", nullptr, ""},
        {"/x/cache", "/home/u", "1", ""},
        {"/x/cache", "/home/u", "0", "/x/cache/vocarta"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so the variables of one case end with it and do not reach the
        // next.
        ScopedEnv xdg("XDG_CACHE_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        ScopedEnv off("VOCARTA_NO_CALIBRATION_CACHE", c.off);
        EXPECT_EQ(CalibrationCache::fromEnvironment().folder(), c.folder)
            << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-") << " "
            << (c.off ? c.off : "-");
    }
}

// `say` with a fresh cache measures and stores; the next runs read the files and rewrite
// none, and speak byte for byte as the measuring run did; damaged files are all measured
// again and stored as they were.
TEST(CalibrationCache, ARunFromTheCacheSpeaksLikeAMeasuringRun) {
    TempDir dir;
    // Speaks one fixed text with two pitches and a changed speed, so that rate and pitch
    // calibration both come into play. The output must stay empty: trouble with the cache may not
    // show up as a message.
    auto say = [&](const std::string& wav) {
        const testing::RunResult r = testing::sayWithCalibrationCache(
            dir, wav, R"(\pit=90\ Добрый вечер. \pit=185\ Как дела? \Spd=190\ Хорошо.)");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out + r.err, "");
        return testing::readFile(dir.file(wav));
    };
    struct Written {
        std::string text;
        fs::file_time_type time;
        // Compares the time along with the text, so a file rewritten with the same content is
        // noticed as well.
        bool operator==(const Written&) const = default;
    };
    auto files = [&] {
        std::map<std::string, Written> all;
        for (const auto& e : fs::directory_iterator(dir.file("cache/vocarta")))
            all[e.path().string()] = {testing::readFile(e.path().string()), e.last_write_time()};
        return all;
    };

    const std::string measured = say("measured.wav");
    const auto stored = files();
    ASSERT_GE(stored.size(), 3u) << "the standard voice's rate and pitch, its raised variant's";
    for (const auto& [path, f] : stored) {
        std::string name = fs::path(path).filename().string();
        EXPECT_TRUE(name.rfind("pitch-", 0) == 0 || name.rfind("rate-", 0) == 0) << name;
    }

    const std::string cached = say("cached.wav");
    EXPECT_TRUE(files() == stored) << "nothing measured and stored again";
    EXPECT_TRUE(say("cached-again.wav") == cached);
    EXPECT_TRUE(cached == measured) << "every text is spoken from the same engine state";

    // The three kinds of damage take turns over the files. With at least three files stored, each
    // kind is used at least once.
    int n = 0;
    for (const auto& [path, f] : stored) {
        const std::string damaged[] = {f.text.substr(0, f.text.size() / 2), "", "points 2\n"};
        testing::writeFile(path, damaged[n++ % 3]);
    }
    // Equal sound shows that no damaged value was used, not even from the half of a file that is
    // still intact.
    EXPECT_TRUE(say("remeasured.wav") == measured);
    const auto repaired = files();
    ASSERT_EQ(repaired.size(), stored.size());
    // Only the text is compared this time, because files that were written again carry a new time.
    for (const auto& [path, f] : stored) EXPECT_EQ(repaired.at(path).text, f.text) << path;
}

}  // namespace
}  // namespace vocarta
