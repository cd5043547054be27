#pragma once
// Helpers shared by all tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "conversion/conversion_observer.h"
#include "conversion/process_runner.h"
#include "text/cp1251.h"

namespace vocarta::testing {

// Whether the engine speaks every text from the same eSpeak state, in a child of its own. The
// sanitizer build speaks in the engine's process (its allocator is not safe across fork), where
// eSpeak carries a little state from one text to the next.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSpeaksFromOneState = false;
#else
constexpr bool kSpeaksFromOneState = true;
#endif

// A fresh temporary folder, removed with everything in it when the object dies.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

  private:
    std::filesystem::path m_path;
};

// Changes the current directory for the lifetime of the object.
class ScopedCwd {
  public:
    explicit ScopedCwd(const std::filesystem::path& dir);
    ~ScopedCwd();

  private:
    std::filesystem::path m_old;
};

// UTF-8 text -> cp1251 bytes (test fixtures are written in UTF-8 in the source).
using text::cp;
std::string utf8(const std::string& cp1251);

// Writes raw bytes.
void writeFile(const std::string& path, const std::string& bytes);
// Writes UTF-8 lines as cp1251 lines ending in CR LF.
void writeCp1251Lines(const std::string& path, const std::vector<std::string>& utf8Lines);
std::string readFile(const std::string& path);
// Reads a cp1251 CR LF file into UTF-8 lines.
std::vector<std::string> readCp1251Lines(const std::string& path);

// The corpus folder: VOCARTA_CORPUS_DIR when set, else corpus/ in the shared folder beside the
// clone; empty when there is none. A test that needs a corpus file skips without it, saying
// where it looked, except under CI (CI=true), where a missing corpus is a failure.
std::string corpusDir();
std::string corpusFile(const std::string& name);
bool corpusRequired();
std::string corpusMissing(const std::string& name);
#define VOCARTA_REQUIRE_CORPUS(name)                                     \
    do {                                                                 \
        if (::vocarta::testing::corpusFile(name).empty()) {              \
            if (::vocarta::testing::corpusRequired())                    \
                FAIL() << ::vocarta::testing::corpusMissing(name);       \
            else                                                         \
                GTEST_SKIP() << ::vocarta::testing::corpusMissing(name); \
        }                                                                \
    } while (0)

std::string fixture(const std::string& name);  // tests/fixtures/<name>
// The fixture book convert_book.txt `times` over, as <dir>/<title>.txt (dir made if missing).
std::string writeFixtureBook(const std::string& dir, const std::string& title, int times = 1);
std::string cliPath();  // the built vocarta-cli

// Runs a command line (through /bin/sh, for tests only) and captures its output.
struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};
RunResult runCommand(const std::vector<std::string>& argv, const std::string& cwd = {},
                     const std::vector<std::string>& extraEnv = {});

// A valid MP3 stream of silent frames (MPEG-1 layer III, 44.1 kHz mono) lasting about
// `seconds`: what a working encoder leaves, for tests without one.
std::string silentMp3(double seconds);

// A line for a test's encoder script: the short silence a voicing run encodes first (to try
// the encoder's options) goes to lame, so that the script's behaviour meets the book's chunks.
inline constexpr const char* kTrialToLame =
    "case \"$*\" in *vocarta-trial.wav*) exec lame \"$@\";; esac\n";

// Writes an executable shell script that ignores its input and exits with `code` (the
// voicing run's trial encode excepted, see kTrialToLame).
std::string writeFailingEncoder(const std::string& dir, int code = 1);

// Records every observer call as text lines, e.g. "status: обработка словарём".
class RecordingObserver : public conversion::ConversionObserver {
  public:
    void status(const std::string& t) override {
        log("status: " + t);
        m_lastStatus = t;
    }
    void chunkNumber(const std::string& n) override {
        log("chunk: " + n);
        m_chunk = n;
    }
    void bookProgressMaximum(std::int64_t m) override { bookMax = m; }
    void bookProgress(std::int64_t v) override { book = v; }
    void chunkProgressMaximum(std::int64_t m) override { chunkMax = m; }
    void chunkProgress(std::int64_t v) override { chunkValue = v; }
    void stopButtonVisible(bool v) override { log(std::string("stop: ") + (v ? "1" : "0")); }
    void continueButtonVisible(bool v) override {
        log(std::string("continue: ") + (v ? "1" : "0"));
    }
    void panelsVisible(bool v) override { log(std::string("panels: ") + (v ? "1" : "0")); }
    void minimise() override { log("minimise"); }
    void warning(const std::string& t) override {
        log("warning: " + t);
        warnings.push_back(t);
    }
    void pump(bool waiting) override {
        ++pumps;
        if (waiting) ++waitingPumps;
        if (onPump) onPump();
    }

    std::vector<std::string> events;
    std::vector<std::string> warnings;
    std::string m_lastStatus, m_chunk;
    std::int64_t bookMax = 0, book = 0, chunkMax = 0, chunkValue = 0;
    long pumps = 0, waitingPumps = 0;
    std::function<void()> onPump;

  private:
    void log(const std::string& s) { events.push_back(s); }
};

// While alive, another process holds the run lock of each folder, as another run of the
// program (window or command line) would.
class FolderLockedElsewhere {
  public:
    explicit FolderLockedElsewhere(const std::vector<std::string>& folders);
    ~FolderLockedElsewhere();
    FolderLockedElsewhere(const FolderLockedElsewhere&) = delete;
    FolderLockedElsewhere& operator=(const FolderLockedElsewhere&) = delete;

  private:
    int m_pid = -1;
};

class FakeShutdown : public conversion::Shutdown {
  public:
    bool request(std::string&) override {
        ++calls;
        return true;
    }
    int calls = 0;
};

}  // namespace vocarta::testing
