/*
 * Starts a Python child on one end of a Unix socket pair, waits for its four-byte greeting, then
 * trades one binary request for one answer per call of speak(). The stream carries no request
 * numbers, so an answer belongs to the request just sent and calls must not overlap. m_pid,
 * m_socket and m_errors hold the child, the stream and its error text; -1 means there is none. A
 * broken stream goes to gone(), which collects the exit code and the last error line, then to
 * failed(), which releases all three and throws.
 */
#include "speech/neural_voice_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/process_runner_posix.h"
#include "text/error.h"
#include "text/system_error.h"

namespace vocarta::speech {
namespace {

namespace fs = std::filesystem;

// Four characters with no closing zero, so the greeting is compared with memcmp over its size, not
// as a string.
constexpr char kReady[4] = {'V', 'N', 'V', '1'};
constexpr int kLoadTimeoutMs = 180000;  // a large model from a slow disk
// The constructor picks its message by these two codes, so the child program must exit with the
// same numbers.
constexpr int kExitNoRuntime = 2;
constexpr int kExitBadModel = 3;

// The regular-file test matters because access() with X_OK also succeeds on a directory that may
// be searched. stat() follows links, so a linked interpreter passes.
bool executable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string onPath(const std::string& name) {
    const char* env = std::getenv("PATH");
    std::string path = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
    // Running while `at` equals the size lets an empty last entry count: "/bin:" yields "/bin" and
    // then "", and an empty entry means the current directory.
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t end = path.find(':', at);
        if (end == std::string::npos) end = path.size();
        const std::string dir = path.substr(at, end - at);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (executable(candidate)) return candidate;
        at = end + 1;
    }
    return {};
}

std::string userRuntimePython() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    fs::path base = data && *data ? fs::path(data) : fs::path(home ? home : "") / ".local/share";
    return (base / "vocarta/runtime/bin/python3").string();
}

constexpr const char* kSystemRuntimePython = "/opt/vocarta/runtime/bin/python3";

// send() may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a write to a dead child into an error return; without it SIGPIPE would by default end the
// whole program.
bool sendAll(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// False at the end of the stream, on an error, or when nothing came for `timeoutMs`
// (negative: no limit).
bool readAll(int fd, void* data, std::size_t n, int timeoutMs = -1) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
        // Each pass gives poll() the full time again, so the limit is on the quiet between two
        // pieces, not on the whole answer.
        if (timeoutMs >= 0) {
            pollfd pf{fd, POLLIN, 0};
            int r = ::poll(&pf, 1, timeoutMs);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
        }
        const ssize_t got = ::read(fd, p, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

std::string findNeuralPython() {
    // A value with a slash is returned unchecked, and a name not found on PATH is returned as it
    // stands: the constructor then rejects it with a message that names it, which an empty result
    // could not do.
    if (const char* env = std::getenv("VOCARTA_NEURAL_PYTHON"); env && *env) {
        const std::string named = env;
        if (named.find('/') != std::string::npos) return named;
        const std::string found = onPath(named);
        return found.empty() ? named : found;
    }
    for (const std::string& candidate : {userRuntimePython(), std::string(kSystemRuntimePython)})
        if (executable(candidate)) return candidate;
    return {};
}

std::string missingNeuralRuntimeMessage() {
    return "Не найдена среда нейронных голосов (Python с onnxruntime): нет ни «" +
           userRuntimePython() + "», ни «" + kSystemRuntimePython +
           "». Установите её: scripts/install-deps.sh, или укажите интерпретатор в "
           "переменной VOCARTA_NEURAL_PYTHON";
}

NeuralVoiceProcess::NeuralVoiceProcess(const std::string& python, const std::string& program,
                                       const std::string& modelPath)
    : m_python(python), m_model(modelPath) {
    if (python.empty()) throw Error(missingNeuralRuntimeMessage());
    if (!executable(python))
        throw Error("Среда нейронных голосов «" + python +
                    "» не найдена или не запускается. Установите её: scripts/install-deps.sh, "
                    "или укажите интерпретатор в переменной VOCARTA_NEURAL_PYTHON");
    {
        std::error_code ec;
        // The error_code form does not throw on a filesystem failure; such a failure counts as a
        // missing program and gets the same message.
        if (!fs::is_regular_file(program, ec))
            throw Error("Не найдена программа нейронного голоса «" + program + "»");
    }
    // Close-on-exec keeps both ends out of other programs started meanwhile. A stray copy of the
    // child's end would hold the stream open after the child died, and reads here would not see
    // its end; the parent closes its own copy below for the same reason.
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        throw Error("Не удалось запустить нейронный голос: " + systemErrorText(errno));
    // From here the object owns resources, and a constructor that throws runs no destructor, so
    // the later errors leave through failed().
    m_socket = pair[0];
    // A memory file, unlike a pipe, never fills up and blocks a child whose errors nobody is
    // reading, and its text can still be read after the child has died.
    m_errors = ::memfd_create("vocarta-neural-voice-errors", MFD_CLOEXEC);
    if (m_errors < 0) {
        // close() may change errno, so it is saved first.
        const int why = errno;
        ::close(pair[1]);
        failed("Не удалось запустить нейронный голос: " + systemErrorText(why));
    }
    try {
        m_pid =
            platform::spawnProcess(python, {python, program, modelPath}, pair[1], pair[1], m_errors,
                                   "Не удалось запустить среду нейронных голосов «" + python + "»");
    } catch (const Error& e) {
        ::close(pair[1]);
        failed(e.what());
    }
    ::close(pair[1]);

    char ready[4] = {};
    // A timeout, a closed stream and wrong bytes all fall through to the diagnosis below.
    if (readAll(m_socket, ready, sizeof ready, kLoadTimeoutMs) &&
        std::memcmp(ready, kReady, sizeof ready) == 0)
        return;
    // A child that gave up gets two seconds to exit so that its code can choose the message; -1
    // means it still runs, and failed() kills it.
    const int code = waitForExit(2000);
    const std::string said = errorText();
    if (code == kExitNoRuntime)
        failed("В среде нейронных голосов «" + python +
               "» нет onnxruntime или numpy: установите их: scripts/install-deps.sh (" + said +
               ")");
    if (code == kExitBadModel)
        failed("Модель нейронного голоса «" + modelPath +
               "» повреждена или не является моделью голоса: " + said);
    failed("Нейронный голос не запустился" +
           (code >= 0 ? " (код " + std::to_string(code) + ")" : std::string()) +
           (said.empty() ? std::string() : ": " + said));
}

NeuralVoiceProcess::~NeuralVoiceProcess() {
    if (m_socket >= 0) {
        ::shutdown(m_socket, SHUT_WR);  // its input ends: it leaves
        waitForExit(2000);
        ::close(m_socket);
    }
    // Still positive only when the grace period passed without an exit. The negative id signals
    // the whole process group, and the blocking waitpid() leaves no zombie.
    if (m_pid > 0) {
        ::kill(-m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (m_errors >= 0) ::close(m_errors);
}

// Each field is reset to -1 so that, after a failure in speak(), the destructor releases nothing
// twice and the next speak() is refused at once. The error text must be read before this call,
// which closes its file.
void NeuralVoiceProcess::failed(const std::string& what) {
    if (m_socket >= 0) ::close(m_socket);
    m_socket = -1;
    if (m_pid > 0) {
        ::kill(-m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }
    if (m_errors >= 0) ::close(m_errors);
    m_errors = -1;
    throw Error(what);
}

std::string NeuralVoiceProcess::errorText() const {
    if (m_errors < 0) return {};
    std::string all;
    char buf[4096];
    for (off_t at = 0;;) {
        // pread() keeps its own position: the child writes through the same open file, and moving
        // the shared offset would misplace its next output.
        const ssize_t n = ::pread(m_errors, buf, sizeof buf, at);
        // The size is tested before appending, so at most 65536 + 4096 bytes are gathered.
        if (n <= 0 || all.size() > 65536) break;
        all.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
    // The last line says what went wrong (a Python traceback ends with it).
    while (!all.empty() && (all.back() == '\n' || all.back() == ' ')) all.pop_back();
    const std::size_t nl = all.rfind('\n');
    return nl == std::string::npos ? all : all.substr(nl + 1);
}

// The exit code once the process has ended within `timeoutMs` (128 + signal when killed),
// and the process reaped; -1 when it is still running.
int NeuralVoiceProcess::waitForExit(int timeoutMs) {
    if (m_pid <= 0) return -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            // Forgetting the id once the child is reaped matters because the system may give the
            // number to another process, which a later kill would hit. A child ended by SIGKILL
            // gives 128 + 9 = 137.
            m_pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (r < 0 && errno != EINTR) return -1;
        // Tested after waitpid(), so even a timeout of 0 looks once.
        if (std::chrono::steady_clock::now() >= until) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The process ended, broke its answer off or stopped answering: it is killed (when it
// still runs) and what it said last goes in the message.
void NeuralVoiceProcess::gone(const std::string& what) {
    // A child that has just died may not be reapable yet; 200 ms lets its code be reported. One
    // that still runs after that is treated as hung, and the message gives the reply timeout, 120
    // s by default.
    int code = waitForExit(200);
    const bool hung = code < 0 && m_pid > 0;
    if (hung) ::kill(-m_pid, SIGKILL);
    if (hung) code = waitForExit(2000);
    const std::string said = errorText();
    failed(what +
           (hung ? " за " + std::to_string(m_replyTimeoutMs / 1000) + " с и остановлен"
            : code >= 0 ? " (код " + std::to_string(code) + ")"
                        : std::string()) +
           (said.empty() ? std::string() : ": " + said));
}

std::vector<short> NeuralVoiceProcess::speak(const std::vector<std::int64_t>& ids,
                                             const NeuralScales& scales) {
    if (m_socket < 0) throw Error("Процесс нейронного голоса уже завершился");
    // No request is sent, so there is no answer to wait for.
    if (ids.empty()) return {};
    // Packed to the 20 bytes the child reads, in the machine's own byte order; the ids follow at 8
    // bytes each, so three ids make a request of 20 + 24 = 44 bytes.
    struct __attribute__((packed)) Header {
        std::uint32_t count;
        float length, noise, noiseW;
        std::int32_t speaker;
    } header{static_cast<std::uint32_t>(ids.size()), static_cast<float>(scales.length),
             static_cast<float>(scales.noise), static_cast<float>(scales.noiseW), scales.speaker};
    static_assert(sizeof(Header) == 20);
    std::int32_t count = 0;
    if (!sendAll(m_socket, &header, sizeof header) ||
        !sendAll(m_socket, ids.data(), ids.size() * sizeof(std::int64_t)))
        gone("Процесс нейронного голоса завершился");
    if (!readAll(m_socket, &count, sizeof count, m_replyTimeoutMs))
        gone("Процесс нейронного голоса не ответил");
    // A negative count announces an error: a 32-bit length and then the text. The bound of 1 MiB
    // keeps a nonsense length from causing a huge allocation. This throws without failed(), so the
    // process and its socket are kept.
    if (count < 0) {
        std::uint32_t length = 0;
        std::string message;
        if (readAll(m_socket, &length, sizeof length, m_replyTimeoutMs) && length < (1u << 20)) {
            message.resize(length);
            if (!readAll(m_socket, message.data(), length, m_replyTimeoutMs)) message.clear();
        }
        throw Error("Нейронный голос не смог произнести фразу: " + message);
    }
    // The count is in samples, two bytes each: 1000 samples are read as 2000 bytes. A count of 0
    // reads nothing and gives an empty result.
    std::vector<short> samples(static_cast<std::size_t>(count));
    if (!readAll(m_socket, samples.data(), samples.size() * sizeof(short), m_replyTimeoutMs))
        gone("Процесс нейронного голоса завершился, не договорив");
    return samples;
}

}  // namespace vocarta::speech
