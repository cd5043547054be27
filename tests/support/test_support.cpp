#include "support/test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "text/cp1251.h"
#include "text/line_reader.h"

namespace fs = std::filesystem;

namespace vocarta::testing {

namespace {
// Tests never power the machine off and never need a display, however they are started.
const bool kTestEnvironment = [] {
    setenv("VOCARTA_NO_SHUTDOWN", "1", 1);
    // The last argument 0 keeps a platform already set by whoever starts the tests; the 1 on the
    // other two overwrites it.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The voice calibration the engine keeps goes to the build's folder, not the user's.
    setenv("XDG_CACHE_HOME", VOCARTA_TEST_CACHE_DIR, 1);
    return true;
}();
}  // namespace

TempDir::TempDir() {
    // mkdtemp replaces the X's in place, so the template has to be a writable string that lives
    // past the call.
    std::string templ = (fs::temp_directory_path() / "vocarta-test-XXXXXX").string();
    char* p = mkdtemp(templ.data());
    if (!p) throw std::runtime_error("mkdtemp failed");
    m_path = p;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Make read-only folders removable again.
    for (auto it = fs::recursive_directory_iterator(m_path, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    // The walk above does not visit the root itself, and without write access to the root its
    // entries could not be deleted. Errors go to `ec` because a destructor must not throw.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

ScopedCwd::ScopedCwd(const fs::path& dir) : m_old(fs::current_path()) {
    fs::current_path(dir);
}
ScopedCwd::~ScopedCwd() {
    std::error_code ec;
    fs::current_path(m_old, ec);
}

std::string utf8(const std::string& c) {
    return text::cp1251ToUtf8(c);
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
    if (!f) throw std::runtime_error("cannot write " + path);
}

void writeCp1251Lines(const std::string& path, const std::vector<std::string>& lines) {
    std::string all;
    for (auto& l : lines) all += cp(l) + "\r\n";
    writeFile(path, all);
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> readCp1251Lines(const std::string& path) {
    std::vector<std::string> out;
    text::LineReader r(path);
    std::string line;
    while (r.next(line)) out.push_back(utf8(line));
    return out;
}

namespace {
// A variable that is set but empty counts as unset.
fs::path corpusPlace() {
    const char* env = std::getenv("VOCARTA_CORPUS_DIR");
    return env && *env ? fs::path(env) : fs::path(VOCARTA_SHARED_DIR) / "corpus";
}
}  // namespace

std::string corpusDir() {
    fs::path p = corpusPlace();
    std::error_code ec;
    return fs::is_directory(p, ec) ? p.string() : std::string();
}

bool corpusRequired() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

std::string corpusMissing(const std::string& name) {
    return "corpus file " + name + " not found in " + corpusPlace().string() +
           " (set VOCARTA_CORPUS_DIR to the corpus folder)";
}

// Empty when either the folder or the file is missing.
std::string corpusFile(const std::string& name) {
    std::string d = corpusDir();
    if (d.empty()) return {};
    fs::path p = fs::path(d) / name;
    std::error_code ec;
    return fs::exists(p, ec) ? p.string() : std::string();
}

std::string fixture(const std::string& name) {
    return (fs::path(VOCARTA_FIXTURES_DIR) / name).string();
}

std::string writeFixtureBook(const std::string& dir, const std::string& title, int times) {
    const std::string one = readFile(fixture("convert_book.txt"));
    std::string all;
    for (int i = 0; i < times; ++i) all += one;
    fs::create_directories(dir);
    const std::string path = dir + "/" + title + ".txt";
    writeFile(path, all);
    return path;
}

std::string cliPath() {
    return VOCARTA_CLI_PATH;
}

namespace {
// Inside single quotes the shell takes everything literally except the quote itself, so that one
// closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}
}  // namespace

// The steps are joined with &&, so a failed cd keeps the command from running and its status comes
// back instead. The redirections belong to the last command alone; if it never starts, both files
// are absent and read as empty.
RunResult runCommand(const std::vector<std::string>& argv, const std::string& cwd,
                     const std::vector<std::string>& extraEnv) {
    TempDir tmp;
    std::string outFile = tmp.file("out"), errFile = tmp.file("err");
    std::string cmd;
    if (!cwd.empty()) cmd += "cd " + shellQuote(cwd) + " && ";
    for (auto& e : extraEnv) cmd += "export " + shellQuote(e) + " && ";
    for (auto& a : argv) cmd += shellQuote(a) + " ";
    cmd += "</dev/null >" + shellQuote(outFile) + " 2>" + shellQuote(errFile);
    int st = std::system(cmd.c_str());
    RunResult r;
    // A shell killed by a signal is reported the way shells do it: 128 plus the number, so SIGKILL
    // gives 137.
    r.exitCode = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    r.out = readFile(outFile);
    r.err = readFile(errFile);
    return r;
}

std::string writeFailingEncoder(const std::string& dir, int code) {
    std::string path = (fs::path(dir) / "failing-encoder.sh").string();
    writeFile(path, std::string("#!/bin/sh\n") + kTrialToLame +
                        "echo 'encoder failed on purpose' >&2\nexit " + std::to_string(code) +
                        "\n");
    chmod(path.c_str(), 0755);
    return path;
}

std::string silentMp3(double seconds) {
    // Header FF FB 10 C0: MPEG-1, layer III, no CRC, 32 kbit/s, 44.1 kHz, mono. A zero
    // side info and no main data decode as 1152 samples of silence.
    const int frameBytes = 144 * 32000 / 44100;
    // 144 * 32000 / 44100 is 104.49, cut to 104 bytes: the length of a frame without padding.
    std::string frame(static_cast<std::size_t>(frameBytes), '\0');
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = '\x10';
    frame[3] = '\xC0';
    // Two seconds give 76.56, rounded to 77 frames or 8008 bytes.
    const long frames =
        std::max(4L, std::lround(seconds * 44100 / 1152));  // a decoder syncs on a few
    std::string all;
    for (long k = 0; k < frames; ++k) all += frame;
    return all;
}

// The child takes the locks and then writes one byte; the parent blocks on the pipe until then, so
// the locks are held when the constructor returns.
FolderLockedElsewhere::FolderLockedElsewhere(const std::vector<std::string>& folders) {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
    m_pid = ::fork();
    if (m_pid < 0) throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        ::close(ready[0]);
        for (const auto& f : folders) {
            // The descriptor stays open on purpose: closing it would drop the lock.
            int fd = ::open(f.c_str(), O_RDONLY | O_DIRECTORY);
            // _exit skips the exit handlers and buffered output inherited from the test process.
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        }
        char c = 1;
        if (::write(ready[1], &c, 1) != 1) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    // If the child exits early, the pipe has no writer left and read returns 0, which ends in the
    // exception below.
    ssize_t n = ::read(ready[0], &c, 1);
    ::close(ready[0]);
    if (n != 1) throw std::runtime_error("the locking process did not start");
}

FolderLockedElsewhere::~FolderLockedElsewhere() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    // Waiting reaps the child and makes sure its locks are gone before the destructor returns.
    int status = 0;
    ::waitpid(m_pid, &status, 0);
}

}  // namespace vocarta::testing
