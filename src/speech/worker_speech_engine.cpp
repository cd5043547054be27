/*
 * Speaks through a child process, exchanging text lines with it over a socket pair. Texts wait in
 * a queue on this side and go out one at a time, so the ones not yet sent can be dropped without
 * touching the process. There is no thread here: replies are read and the next text is sent only
 * when a public call such as speak, pending, position or takeError runs pump. A stop in the middle
 * of a text kills the process, and a later call starts a new one. Failures met while pumping are
 * kept as messages for takeError.
 */
#include "speech/worker_speech_engine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <filesystem>
#include <optional>
#include <utility>

#include "speech/espeak_data_dir.h"
#include "speech/speak_worker.h"
#include "text/error.h"

namespace vocarta::speech {

namespace {

// Also the limit for naming the voices and for answering a phonemes request.
constexpr auto kStartLimit = std::chrono::seconds(60);  // eSpeak's start, a voice measured

// The temporary files ("WAV.partPID") a speaking process ended in the middle of a text left.
void removeParts(const std::string& wav) {
    namespace fs = std::filesystem;
    const fs::path path(wav);
    // For "a/book.wav" this matches names in "a" that start with "book.wav.part", whatever process
    // id follows.
    const std::string prefix = path.filename().string() + ".part";
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code ec;
    // The paths are gathered first and removed afterwards, so the folder does not change while it
    // is being read.
    std::vector<fs::path> parts;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(prefix, 0) == 0) parts.push_back(it->path());
    for (const fs::path& p : parts) fs::remove(p, ec);
}

// An empty text counts as 1, so that pending() is not 0 while it still waits.
std::int64_t lengthOf(const std::string& text) {
    return std::max<std::int64_t>(static_cast<std::int64_t>(text.size()), 1);
}

}  // namespace

struct WorkerSpeechEngine::Impl {
    struct Text {
        // The target file and voice are fixed when the text is queued; later changes of output or
        // selection do not affect it.
        std::string text;
        std::optional<std::string> wav;  // empty: the loudspeaker
        int engine = 1;
    };

    std::string program;
    std::vector<std::pair<std::string, std::string>> voices;  // eSpeak name, shown name
    int selected = 1;
    std::optional<std::string> outputFile;
    std::deque<Text> queue;
    // The sum of lengthOf over `queue`; the text being spoken is not in it. Whatever changes one
    // must change the other.
    std::int64_t queuedChars = 0;
    bool speaking = false;  // a "say" is out
    std::optional<std::string> speakingWav;
    std::int64_t positionValue = 0;
    std::int64_t remaining = 0;  // what the process said is still to be spoken
    std::deque<std::string> errors;

    // pid 0 and fd -1 go together and mean that no process is running.
    int pid = 0;
    int fd = -1;
    // Bytes received but not yet handed out as lines; may end in a part of a line.
    std::string buffer;

    // ---------- the process ----------
    bool startProcess(std::string& why) {
        // Returns true only after the child has said "ready". On failure `why` holds the reason
        // and no process or descriptor is left behind.
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
            why = "нет канала к процессу озвучки";
            return false;
        }
        const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        const pid_t parent = ::getpid();
        // Everything the child needs is made before fork: after it only async-signal-safe
        // calls, then exec.
        std::string arg = kSpeakWorkerArgument;
        char* argv[] = {program.data(), arg.data(), nullptr};
        const pid_t child = ::fork();
        if (child == 0) {
            ::setpgid(0, 0);  // a Ctrl-C reaches the program only, which ends it
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // Had the parent died before prctl took effect, no death signal would come, so the
            // child checks that its parent is still the same one.
            if (::getppid() != parent) ::_exit(127);
            ::dup2(sv[1], 0);
            ::dup2(sv[1], 1);
            if (devnull >= 0) ::dup2(devnull, 2);
            ::execv(program.c_str(), argv);
            ::_exit(127);
        }
        ::close(sv[1]);
        if (devnull >= 0) ::close(devnull);
        if (child < 0) {
            ::close(sv[0]);
            why = "не удалось создать процесс озвучки";
            return false;
        }
        ::fcntl(sv[0], F_SETFL, ::fcntl(sv[0], F_GETFL) | O_NONBLOCK);
        pid = static_cast<int>(child);
        fd = sv[0];
        buffer.clear();
        const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
        // The first line decides: "ready" is success, "failed REASON" carries the child's own
        // reason after its 7 characters of prefix, and silence, an early end or anything else gets
        // the general message.
        const std::optional<std::string> first = lineBefore(deadline);
        if (first && *first == "ready") return true;
        why = first && first->rfind("failed ", 0) == 0 ? unescapeWorkerField(first->substr(7))
                                                       : "процесс озвучки не запустился";
        endProcess();
        return false;
    }

    void endProcess() {
        // Makes a second call harmless, as when the destructor runs after a stop.
        if (pid <= 0) return;
        ::close(fd);
        ::kill(pid, SIGKILL);
        // Reaps the child so that no zombie stays; a wait interrupted by a signal is taken up
        // again.
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        // A killed process cannot clean up after itself, so this is done for it once it has ended.
        EspeakDataDir::removeFoldersOf(pid);
        pid = 0;
        fd = -1;
        buffer.clear();
    }

    // Returns once the whole line is handed to the socket, or false when there is no process or
    // the connection has failed. MSG_NOSIGNAL turns a closed peer into an error instead of a
    // SIGPIPE that could end the program.
    bool sendLine(const std::string& line) {
        if (fd < 0) return false;
        const std::string all = line + "\n";
        for (std::size_t done = 0; done < all.size();) {
            const ssize_t n = ::send(fd, all.data() + done, all.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            // The socket does not block, so a full one is waited on in steps of 100 ms and the
            // rest is sent from `done` onwards.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // The next whole line, waiting up to `waitMs`; nullopt when none came. `ended` tells
    // that the process closed its end (it ended).
    std::optional<std::string> nextLine(int waitMs, bool& ended) {
        ended = false;
        for (;;) {
            // Lines already received come before the socket is looked at, so the last replies of
            // an ended process are still delivered before `ended` is set.
            if (const std::size_t nl = buffer.find('\n'); nl != std::string::npos) {
                std::string l = buffer.substr(0, nl);
                buffer.erase(0, nl + 1);
                return l;
            }
            if (fd < 0) {
                ended = true;
                return std::nullopt;
            }
            pollfd p{fd, POLLIN, 0};
            const int r = ::poll(&p, 1, waitMs);
            if (r < 0 && errno == EINTR) continue;
            // Nothing came in time, or poll failed; `ended` stays false, so the caller does not
            // take this for the end of the process.
            if (r <= 0) return std::nullopt;
            char chunk[4096];
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) {
                ended = true;
                return std::nullopt;
            }
            buffer.append(chunk, static_cast<std::size_t>(n));
            // If the chunk held no line end, the next round returns nullopt at once unless more
            // bytes are there, and the part stays in `buffer` for the next call.
            waitMs = 0;  // what has come is taken; no further wait for the rest
        }
    }

    // Repeats nextLine until a whole line, the end of the process or the deadline; the last two
    // both give nullopt. The repeat is needed because nextLine also gives up when only part of a
    // line has come.
    std::optional<std::string> lineBefore(std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            bool ended = false;
            // Waits at most 100 ms a round, or less near the deadline: with 30 ms left it waits
            // 30.
            std::optional<std::string> l =
                nextLine(static_cast<int>(std::min<std::int64_t>(left.count(), 100)), ended);
            if (l || ended) return l;
        }
    }

    // Starts a process if none is running. A failure is both returned and added to `errors`.
    bool ensureProcess() {
        if (pid > 0) return true;
        std::string why;
        if (startProcess(why)) return true;
        errors.push_back("Не удалось запустить процесс озвучки: " + why);
        return false;
    }

    // ---------- the queue ----------
    void dropQueue() {
        queue.clear();
        queuedChars = 0;
    }

    // Takes what the process said (waiting up to `waitMs` for a first line) and hands it
    // the next text once it is free.
    void pump(int waitMs = 0) {
        for (;;) {
            // When the start fails, sendNext empties the queue and leaves `speaking` false, so the
            // next line ends the loop.
            if (!speaking && !queue.empty()) sendNext();
            if (!speaking) return;
            bool ended = false;
            const std::optional<std::string> l = nextLine(waitMs, ended);
            // Only the first read may wait; after it, just what has already arrived is taken.
            waitMs = 0;
            if (ended) {
                errors.push_back("синтезатор речи завершился, не договорив текст");
                // Only the text being spoken is lost. The next round sends the following one, for
                // which sendNext starts a new process.
                abandonText();
                continue;
            }
            if (!l) return;
            handle(*l);
        }
    }

    void handle(const std::string& l) {
        if (l.rfind("at ", 0) == 0) {
            // For "at 120 340" the second space is at index 6, so the position is "120" and 340 is
            // what remains. Without a second number the position runs to the end of the line and
            // `remaining` is kept. A number that does not parse is ignored.
            const std::size_t space = l.find(' ', 3);
            try {
                positionValue = std::stoll(l.substr(3, space - 3));
                if (space != std::string::npos)
                    remaining = std::max<std::int64_t>(1, std::stoll(l.substr(space + 1)));
            } catch (const std::exception&) {
            }
        } else if (l.rfind("error ", 0) == 0) {
            // An error does not end the text; `speaking` stays true until "done" or the end of the
            // process.
            errors.push_back(unescapeWorkerField(l.substr(6)));
        } else if (l == "done") {
            speaking = false;
            speakingWav.reset();
            remaining = 0;
        }
    }

    // Ends the process in the middle of its text, and what it had begun to write.
    void abandonText() {
        // The process must be gone before its files are removed, or it could still be writing
        // them.
        endProcess();
        if (speakingWav) removeParts(*speakingWav);
        speaking = false;
        speakingWav.reset();
        remaining = 0;
    }

    void sendNext() {
        Text t = std::move(queue.front());
        queue.pop_front();
        // Must subtract exactly what speak() added for this text.
        queuedChars -= lengthOf(t.text);
        if (!ensureProcess()) {
            dropQueue();  // the next ones would fail alike: one message for them all
            return;
        }
        positionValue = 0;
        remaining = lengthOf(t.text);
        speaking = true;
        speakingWav = t.wav;
        // Tabs part the fields and a newline ends the request, so the path and the text go through
        // escapeWorkerField. An empty path means the loudspeaker.
        if (!sendLine("say " + std::to_string(t.engine) + "\t" +
                      escapeWorkerField(t.wav.value_or("")) + "\t" + escapeWorkerField(t.text)))
            remaining = 1;  // the process has gone: its end is read next
    }
};

WorkerSpeechEngine::WorkerSpeechEngine(std::string program) : m(std::make_unique<Impl>()) {
    // The default runs this same executable again; kSpeakWorkerArgument is what tells the child
    // its role.
    m->program = program.empty() ? "/proc/self/exe" : std::move(program);
    std::string why;
    if (!m->startProcess(why)) throw Error("Не удалось запустить процесс озвучки: " + why);
    m->sendLine("list");
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    for (;;) {
        const std::optional<std::string> l = m->lineBefore(deadline);
        if (!l) {
            // A constructor that throws gets no destructor call, so the process is ended here.
            m->endProcess();
            throw Error("Процесс озвучки не назвал свои голоса");
        }
        if (*l == "end") break;
        if (l->rfind("voice ", 0) != 0) continue;
        const std::string rest = l->substr(6);
        const std::size_t tab = rest.find('\t');
        if (tab == std::string::npos) continue;
        m->voices.emplace_back(unescapeWorkerField(rest.substr(0, tab)),
                               unescapeWorkerField(rest.substr(tab + 1)));
    }
    if (m->voices.empty()) {
        m->endProcess();
        throw Error("В eSpeak NG не найден русский голос");
    }
}

WorkerSpeechEngine::~WorkerSpeechEngine() {
    m->endProcess();
}

// The process measures its first voice as it starts; a process ended by a stop is started
// again here, so that the next text does not wait for it.
void WorkerSpeechEngine::initialise() {
    // While a text is being spoken there is a process already.
    if (!m->speaking) m->ensureProcess();
}

int WorkerSpeechEngine::engineCount() const {
    return static_cast<int>(m->voices.size());
}

std::string WorkerSpeechEngine::engineName(int n) const {
    // Voices count from 1 and the vector from 0; a number out of range gives an empty string.
    if (n < 1 || n > engineCount()) return {};
    return m->voices[static_cast<std::size_t>(n - 1)].second;
}

std::string WorkerSpeechEngine::voiceName(int n) const {
    if (n < 1 || n > engineCount()) return {};
    return m->voices[static_cast<std::size_t>(n - 1)].first;
}

void WorkerSpeechEngine::selectEngine(int n) {
    // A number out of range leaves the selection as it was.
    if (n >= 1 && n <= engineCount()) m->selected = n;
}

int WorkerSpeechEngine::selectedEngine() const {
    return m->selected;
}

void WorkerSpeechEngine::setOutputFile(const std::string& wavPath) {
    m->outputFile = wavPath;
}

void WorkerSpeechEngine::setOutputToSpeaker() {
    m->outputFile.reset();
}

void WorkerSpeechEngine::speak(const std::string& cp1251Text) {
    // Takes in a "done" that may be waiting, so that the next line sees whether an earlier text is
    // really still going on.
    m->pump();
    if (!m->speaking && m->queue.empty()) m->positionValue = 0;  // a new current text
    m->queue.push_back({cp1251Text, m->outputFile, m->selected});
    m->queuedChars += lengthOf(cp1251Text);
    // Sends the text at once if the process is free.
    m->pump();
}

std::int64_t WorkerSpeechEngine::pending() const {
    m->pump();
    // A text being spoken counts as at least 1, so 0 means that nothing is queued or spoken. With
    // texts of 100 and 0 bytes queued and 40 remaining, the result is 100 + 1 + 40 = 141.
    return m->queuedChars + (m->speaking ? std::max<std::int64_t>(m->remaining, 1) : 0);
}

std::int64_t WorkerSpeechEngine::position() const {
    m->pump();
    return m->positionValue;
}

void WorkerSpeechEngine::stop() {
    // The queue goes first, or pump could send its next text. If pump then finds that the current
    // text is done, the process is kept for later use.
    m->dropQueue();
    m->pump();
    if (!m->speaking) return;
    // The process is in the middle of a text and reads nothing until its end: it goes, its
    // child and its sound stream with it.
    m->abandonText();
}

std::string WorkerSpeechEngine::takeError() {
    m->pump();
    // One message a call, oldest first; an empty string means there is none.
    if (m->errors.empty()) return {};
    std::string e = std::move(m->errors.front());
    m->errors.pop_front();
    return e;
}

std::vector<std::string> WorkerSpeechEngine::phonemes(const std::string& cp1251Text) {
    // Speech and phonemes share one stream of replies, so the spoken texts must be finished before
    // this request goes out.
    waitUntilDone();
    // The last message is the one ensureProcess has just added.
    if (!m->ensureProcess()) throw Error(m->errors.back());
    m->sendLine("phonemes " + std::to_string(m->selected) + "\t" + escapeWorkerField(cp1251Text));
    std::vector<std::string> out;
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    for (;;) {
        const std::optional<std::string> l = m->lineBefore(deadline);
        if (!l) {
            // Also reached when the time runs out; ending the process keeps a late answer from
            // being read as the reply to another request.
            m->endProcess();
            throw Error("синтезатор речи завершился, не назвав фонемы текста");
        }
        if (*l == "end") return out;
        if (l->rfind("phoneme ", 0) == 0) out.push_back(unescapeWorkerField(l->substr(8)));
    }
}

// Each round waits up to 50 ms for a reply, so the loop does not spin while a text is spoken.
void WorkerSpeechEngine::waitUntilDone() {
    while (m->speaking || !m->queue.empty()) m->pump(50);
}

int WorkerSpeechEngine::speakingPid() const {
    // 0 when no process is running; an idle process gives its id as well.
    return m->pid;
}

}  // namespace vocarta::speech
