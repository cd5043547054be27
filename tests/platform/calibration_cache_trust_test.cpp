// What the calibration cache will not take from its folder: a file far larger than a cache
// file can be (never read whole), a file edited after it was written (its checksum), and
// well-formed figures that no eSpeak voice measures. Each is ignored, measured again and
// replaced, and speech from a poisoned cache sounds as from a measuring run.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <string>

#include "speech/calibration_cache.h"
#include "support/calibration_say.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace vocarta {
namespace {

using speech::CalibrationCache;
using speech::PitchCurve;
using speech::RateCurve;
using testing::TempDir;

const std::string kTrustKey =
    "vocarta voice calibration\nformat 1\nkind pitch\nvoice ru\nsample-rate 22050\n";

// The standard Russian voice as measured.
PitchCurve measuredPitch() {
    PitchCurve c;
    c.points = {{0, 71.18, 2973.8},   {10, 76.42, 3059.4},  {20, 81.57, 3190.3},
                {30, 88.24, 3317.1},  {40, 95.35, 3437.9},  {50, 104.39, 3618.6},
                {60, 114.93, 3811.1}, {70, 126.71, 4000.0}, {80, 140.58, 4201.4},
                {90, 156.24, 4529.6}, {99, 172.88, 4872.7}};
    return c;
}

RateCurve measuredRate() {
    RateCurve c;
    c.points = {{90, 85.63}, {130, 120.56}, {170, 153.43}, {210, 184.50}, {250, 213.35}};
    return c;
}

bool samePitch(const PitchCurve& a, const PitchCurve& b) {
    if (a.points.size() != b.points.size()) return false;
    for (std::size_t i = 0; i < a.points.size(); ++i)
        if (a.points[i].setting != b.points[i].setting || a.points[i].hz != b.points[i].hz ||
            a.points[i].level != b.points[i].level)
            return false;
    return true;
}

// The process's address space now, in bytes (from /proc/self/statm).
[[maybe_unused]] rlim_t addressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// A cache file of 2 GiB (sparse: no disk) where the curve belongs, as a damaged disk or a
// stray copy leaves it. Loading must not read it: in a child limited to its address space
// plus 256 MiB, the lookup measures the voice, stores the small file over the big one and
// ends normally; reading the file whole would die of bad_alloc in every process, every run.
TEST(CalibrationCacheTrust, AnOversizedFileIsNeitherReadNorKeptButReplaced) {
    TempDir dir;
    const CalibrationCache cache(dir.str());
    for (const char* kind : {"pitch", "rate"}) {
        const std::string file = cache.fileFor(kind, kTrustKey);
        { std::ofstream make(file, std::ios::binary); }
        fs::resize_file(file, std::uintmax_t{2} << 30);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__)
            // (AddressSanitizer reserves terabytes of address space: no limit there.)
            rlimit limit{addressSpaceInUse() + (rlim_t{256} << 20),
                         addressSpaceInUse() + (rlim_t{256} << 20)};
            ::setrlimit(RLIMIT_AS, &limit);
#endif
            int measured = 0;
            try {
                bool same = false;
                if (std::string(kind) == "pitch") {
                    same = samePitch(cache.pitchCurve(kTrustKey,
                                                      [&] {
                                                          ++measured;
                                                          return measuredPitch();
                                                      }),
                                     measuredPitch());
                } else {
                    same = cache
                               .rateCurve(kTrustKey,
                                          [&] {
                                              ++measured;
                                              return measuredRate();
                                          })
                               .points == measuredRate().points;
                }
                ::_exit(same && measured == 1 ? 0 : 1);
            } catch (const std::bad_alloc&) {
                ::_exit(2);
            } catch (...) {
                ::_exit(3);
            }
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status))
            << kind << ": the lookup died of signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << kind << ": 1 = wrong curve or not measured, 2 = bad_alloc, 3 = another exception";
        EXPECT_LT(fs::file_size(file), 64u * 1024) << kind << ": the big file was replaced";
    }
    EXPECT_TRUE(samePitch(*cache.loadPitch(kTrustKey), measuredPitch()));
    EXPECT_EQ(cache.loadRate(kTrustKey)->points, measuredRate().points);
}

// A file this program wrote, with one figure changed by hand (a plausible one): the checksum
// tells, the voice is measured again and the file written anew. So is a file without a
// checksum line, as an older version wrote it.
TEST(CalibrationCacheTrust, AnEditedFileIsToldByItsChecksumAndMeasuredAgain) {
    const std::string good = speech::serialiseCalibration(kTrustKey, measuredPitch());
    ASSERT_TRUE(speech::parsePitchCalibration(good, kTrustKey));
    auto edited = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        const std::size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    const std::string withoutChecksum = good.substr(0, good.rfind("checksum "));
    ASSERT_EQ(withoutChecksum.substr(withoutChecksum.size() - 4), "end\n");
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"a pitch a little higher", edited("\n50 104.39 ", "\n50 106.39 ")},
        {"a level a little lower", edited(" 3618.6\n", " 3518.6\n")},
        {"the checksum changed", edited("checksum ", "checksum 1")},
        {"no checksum line", withoutChecksum},
        {"the checksum line first", "checksum 0000000000000000\n" + withoutChecksum},
    };
    TempDir dir;
    const CalibrationCache cache(dir.str());
    const std::string file = cache.fileFor("pitch", kTrustKey);
    for (const Case& c : cases) {
        EXPECT_FALSE(speech::parsePitchCalibration(c.text, kTrustKey)) << c.name;
        testing::writeFile(file, c.text);
        int measured = 0;
        const PitchCurve got = cache.pitchCurve(kTrustKey, [&] {
            ++measured;
            return measuredPitch();
        });
        EXPECT_TRUE(samePitch(got, measuredPitch())) << c.name;
        EXPECT_EQ(measured, 1) << c.name;
        EXPECT_EQ(testing::readFile(file), good) << c.name << ": the file was written anew";
    }

    const std::string rate = speech::serialiseCalibration(kTrustKey, measuredRate());
    std::string faster = rate;
    faster.replace(faster.find("\n170 153.43"), 11, "\n170 163.43");
    EXPECT_TRUE(speech::parseRateCalibration(rate, kTrustKey));
    EXPECT_FALSE(speech::parseRateCalibration(faster, kTrustKey)) << "a rate edited";
}

// Well-formed files with a right checksum, whose figures no eSpeak voice gives: refused,
// each of them; the measured curves of every kind of voice are taken.
TEST(CalibrationCacheTrust, FiguresNoVoiceMeasuresAreRefused) {
    auto pitch = [](auto change) {
        PitchCurve c = measuredPitch();
        for (PitchCurve::Point& p : c.points) change(p);
        return c;
    };
    struct PitchCase {
        const char* name;
        PitchCurve curve;
        bool taken;
    } pitchCases[] = {
        {"the standard voice as measured", measuredPitch(), true},
        {"a female voice, 156-342 Hz",
         PitchCurve{{{0, 156, 2845}, {10, 165, 2951}, {50, 217, 3469}, {99, 342, 5093}}}, true},
        {"a wide-pitch variant, 66-195 Hz, level 1952-3409",
         PitchCurve{{{0, 66, 1952}, {30, 88, 2226}, {70, 137, 2730}, {99, 195, 3409}}}, true},
        {"every pitch three times higher", pitch([](auto& p) { p.hz *= 3; }), false},
        {"every pitch three times lower", pitch([](auto& p) { p.hz /= 3; }), false},
        {"a pitch that hardly moves", pitch([](auto& p) { p.hz = 100 + p.setting / 100.0; }),
         false},
        {"one setting jumping up",
         PitchCurve{
             {{0, 71.18, 2973.8}, {10, 76.42, 3059.4}, {20, 140, 3190.3}, {99, 172.88, 4872.7}}},
         false},
        {"every level five times higher", pitch([](auto& p) { p.level *= 5; }), false},
        {"every level five times lower", pitch([](auto& p) { p.level /= 5; }), false},
        {"one level collapsing",
         PitchCurve{{{0, 71.18, 2973.8}, {10, 76.42, 1200}, {99, 172.88, 4872.7}}}, false},
    };
    for (const PitchCase& c : pitchCases)
        EXPECT_EQ(speech::parsePitchCalibration(speech::serialiseCalibration(kTrustKey, c.curve),
                                                kTrustKey)
                      .has_value(),
                  c.taken)
            << c.name;

    auto rate = [](double factor) {
        RateCurve c = measuredRate();
        for (auto& [r, wpm] : c.points) wpm *= factor;
        return c;
    };
    struct RateCase {
        const char* name;
        RateCurve curve;
        bool taken;
    } rateCases[] = {
        {"the standard voice as measured", measuredRate(), true},
        {"the fastest voice measured", RateCurve{{{90, 91.9}, {170, 164.5}, {250, 222.8}}}, true},
        {"every rate twice as fast", rate(2), false},
        {"every rate half as fast", rate(0.5), false},
        {"a rate that hardly rises", RateCurve{{{90, 85.6}, {130, 86.0}, {250, 87.0}}}, false},
        {"one rate jumping up", RateCurve{{{90, 85.6}, {130, 150}, {250, 213.3}}}, false},
    };
    for (const RateCase& c : rateCases)
        EXPECT_EQ(speech::parseRateCalibration(speech::serialiseCalibration(kTrustKey, c.curve),
                                               kTrustKey)
                      .has_value(),
                  c.taken)
            << c.name;
}

// `say` over a cache whose files were all poisoned (pitches doubled and raised, rates
// doubled, the checksums made right): the same WAV as the measuring run, and the measured files
// back.
TEST(CalibrationCacheTrust, SpeechFromAPoisonedCacheIsAsFromAMeasuringRun) {
    TempDir dir;
    auto say = [&](const std::string& wav) {
        const testing::RunResult r = testing::sayWithCalibrationCache(
            dir, wav, R"(\pit=90\ Добрый вечер. \pit=185\ Как дела?)");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return testing::readFile(dir.file(wav));
    };
    const std::string measured = say("measured.wav");
    std::map<std::string, std::string> stored;
    for (const auto& e : fs::directory_iterator(dir.file("cache/vocarta")))
        stored[e.path().string()] = testing::readFile(e.path().string());
    int poisoned = 0;
    for (const auto& [path, text] : stored) {
        const std::string key = text.substr(0, text.find("points "));
        if (fs::path(path).filename().string().rfind("pitch-", 0) == 0) {
            auto curve = speech::parsePitchCalibration(text, key);
            ASSERT_TRUE(curve) << path;
            for (PitchCurve::Point& p : curve->points) p.hz = p.hz * 2 + 300;
            testing::writeFile(path, speech::serialiseCalibration(key, *curve));
        } else {
            auto curve = speech::parseRateCalibration(text, key);
            ASSERT_TRUE(curve) << path;
            for (auto& [r, wpm] : curve->points) wpm *= 2;
            testing::writeFile(path, speech::serialiseCalibration(key, *curve));
        }
        ++poisoned;
    }
    ASSERT_GE(poisoned, 2);
    const std::string again = say("again.wav");
    EXPECT_TRUE(again == measured) << "the poisoned figures reached the speech";
    for (const auto& [path, text] : stored)
        EXPECT_EQ(testing::readFile(path), text) << path << " was not measured again";
}

}  // namespace
}  // namespace vocarta
