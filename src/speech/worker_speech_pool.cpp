/*
 * Speaks chunks in child processes, one chunk per process at a time, over socket pairs that carry
 * newline-terminated text lines. open() starts the workers and waits until they are ready,
 * submit() hands a chunk to an idle one, and poll() collects the replies. There is no thread, so
 * answers, deaths and deadlines are noticed only inside poll(). The settings given to open() are
 * kept, because submit() may start a replacement later and it needs the same setup lines. A worker
 * whose fd is -1 is finished and is dropped from the list before the call that ended it returns.
 */
#include "speech/worker_speech_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "conversion/speech_watch.h"
#include "speech/espeak_data_dir.h"
#include "speech/speak_worker.h"
#include "text/error.h"
#include "text/system_error.h"

namespace vocarta::speech {

namespace {

// Words a waitpid() status for the user: a worker killed by SIGKILL gives "прерван сигналом 9",
// one whose program could not be executed gives "завершился с кодом 127".
std::string endedText(int status) {
    if (WIFSIGNALED(status)) return "прерван сигналом " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status)) return "завершился с кодом " + std::to_string(WEXITSTATUS(status));
    return "завершился";
}

}  // namespace

WorkerSpeechPool::WorkerSpeechPool(std::string program) : m_program(std::move(program)) {
    if (m_program.empty()) m_program = "/proc/self/exe";
}

WorkerSpeechPool::~WorkerSpeechPool() {
    close();
}

// False means that the socket pair or the fork failed, and nothing stays open then. A failed execv
// still returns true here: it shows later as end of file on the socket and exit code 127.
bool WorkerSpeechPool::spawn(Worker& w) {
    int sv[2];
    // Close-on-exec keeps these descriptors out of workers started later; a sibling holding a copy
    // of our end would hide our closing it from this worker. The dup2 copies on 0 and 1 do not
    // carry the flag.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
    int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t parent = ::getpid();
    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    std::string arg = kSpeakWorkerArgument;
    char* argv[] = {m_program.data(), arg.data(), nullptr};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) _exit(127);  // the program died before the line above
        ::dup2(sv[1], 0);
        ::dup2(sv[1], 1);
        if (devnull >= 0) ::dup2(devnull, 2);
        ::execv(m_program.c_str(), argv);
        // Reached only when execv fails. _exit leaves out the exit handlers and the stdio buffers
        // copied from the parent, which exit() would run and flush a second time.
        _exit(127);
    }
    ::close(sv[1]);
    if (devnull >= 0) ::close(devnull);
    if (pid < 0) {
        ::close(sv[0]);
        return false;
    }
    ::fcntl(sv[0], F_SETFL, ::fcntl(sv[0], F_GETFL) | O_NONBLOCK);
    w = Worker{};
    w.pid = static_cast<int>(pid);
    w.fd = sv[0];
    // The setup lines go out before any "speak" line, and the stream keeps that order. Their
    // results are ignored: if the worker is already gone, poll() finds the end of file.
    sendLine(w, "engine " + std::to_string(m_settings.engine));
    for (const auto& s : m_settings.set) sendLine(w, "set " + escapeWorkerField(s));
    if (!m_settings.voices.empty()) {
        std::string ids;
        for (const std::string& id : m_settings.voices)
            ids += (ids.empty() ? "" : "\t") + escapeWorkerField(id);
        sendLine(w, "voices " + ids);
    }
    if (!m_settings.voicesDir.empty())
        sendLine(w, "voicesdir " + escapeWorkerField(m_settings.voicesDir));
    return true;
}

// Sends the whole line although the socket is non-blocking: a partial send continues at `done`,
// and a full buffer is waited on with poll() instead of spinning. False means that the connection
// is broken.
bool WorkerSpeechPool::sendLine(Worker& w, const std::string& line) {
    std::string all = line + "\n";
    std::size_t done = 0;
    while (done < all.size()) {
        // Without MSG_NOSIGNAL, writing to a worker that has died would raise SIGPIPE, which by
        // default ends this program.
        ssize_t n = ::send(w.fd, all.data() + done, all.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{w.fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
            continue;
        }
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void WorkerSpeechPool::open(int workers, const conversion::SpeakerSettings& settings) {
    close();
    m_settings = settings;
    m_target = workers < 1 ? 1 : workers;
    for (int i = 0; i < m_target; ++i) {
        Worker w;
        // A failed start is tolerated here. m_target keeps the wanted number, so submit() can fill
        // the gap later.
        if (spawn(w)) m_workers.push_back(std::move(w));
    }
    // Wait for every worker's first word: an engine that cannot start fails the run here,
    // before any chunk, as the in-process engine would.
    std::string why;
    // One limit of 60 seconds for all workers together, not for each.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        bool waiting = false;
        for (auto& w : m_workers) waiting = waiting || (!w.ready && w.fd >= 0);
        if (!waiting) break;
        std::vector<pollfd> fds;
        for (auto& w : m_workers)
            if (!w.ready && w.fd >= 0) fds.push_back({w.fd, POLLIN, 0});
        ::poll(fds.data(), fds.size(), 100);
        poll();  // no chunk is out yet: only "ready" or a failure to start
    }
    why = m_startFailure;
    for (auto& w : m_workers)
        if (!w.ready) {
            ::kill(w.pid, SIGKILL);
            reap(w, nullptr);
            ::close(w.fd);
            w.fd = -1;
        }
    std::erase_if(m_workers, [](const Worker& w) { return w.fd < 0; });
    // One ready worker is enough to go on; the run fails only when none is left.
    if (m_workers.empty())
        throw Error("Процессы озвучки не запустились" + (why.empty() ? std::string() : ": " + why));
}

// Counts from the target, not from the live workers, so a dead worker's place is free: with a
// target of 4 and 3 live workers, 2 of them busy, the result is 2. submit() starts the missing
// one.
int WorkerSpeechPool::idle() const {
    int busy = 0;
    for (const auto& w : m_workers) busy += w.chunk != 0;
    return m_target - busy;
}

// False means that no worker could take the chunk: all are busy or a replacement did not start.
// `chunk` must not be 0, the mark of an idle worker.
bool WorkerSpeechPool::submit(int chunk, const std::string& textPath, const std::string& wavPath) {
    Worker* free = nullptr;
    for (auto& w : m_workers)
        if (w.chunk == 0 && w.fd >= 0) {
            free = &w;
            break;
        }
    if (!free) {
        if (static_cast<int>(m_workers.size()) >= m_target) return false;
        // A worker died earlier: its replacement starts now.
        Worker w;
        if (!spawn(w)) return false;
        m_workers.push_back(std::move(w));
        // Taken after push_back, which may move the whole vector and leave earlier pointers
        // dangling.
        free = &m_workers.back();
    }
    // A replacement gets its chunk before it has said "ready". If its engine then fails to start,
    // poll() reports this chunk as failed.
    free->chunk = chunk;
    free->wav = wavPath;
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(textPath, ec);
    free->textBytes = ec ? 0 : static_cast<std::uint64_t>(bytes);
    free->since = std::chrono::steady_clock::now();
    if (!sendLine(*free,
                  "speak " + escapeWorkerField(textPath) + "\t" + escapeWorkerField(wavPath))) {
        // Noticed at the next poll: the worker is gone and the chunk fails there.
    }
    return true;
}

// A worker killed while speaking leaves the WAV it was writing under its temporary name.
void WorkerSpeechPool::removePart(const Worker& w) {
    // The name carries the worker's pid: pid 4211 writing 0007.wav leaves 0007.wav.part4211.
    if (w.chunk == 0 || w.wav.empty()) return;
    std::remove((w.wav + ".part" + std::to_string(w.pid)).c_str());
}

// Waits for the worker's end and removes what it could not: its eSpeak data folder.
void WorkerSpeechPool::reap(Worker& w, int* status) {
    // This wait blocks, so callers come here only after killing the worker or seeing its socket
    // end.
    while (::waitpid(w.pid, status, 0) < 0 && errno == EINTR) {
    }
    EspeakDataDir::removeFoldersOf(w.pid);
}

// Buries one worker and turns the chunk it held, if any, into a failed reply. It only marks the
// entry with fd -1, because poll() is still iterating over the list and erases it afterwards.
void WorkerSpeechPool::settle(Worker& w, std::vector<conversion::SpeechReply>& out,
                              const std::string& why, const std::string& failure) {
    int status = 0;
    reap(w, &status);
    ::close(w.fd);
    w.fd = -1;
    // Must come before `chunk` is cleared: removePart() does nothing for an idle worker.
    removePart(w);
    if (w.chunk != 0) {
        out.push_back({w.chunk, false,
                       (failure.empty() ? "процесс озвучки " + endedText(status) +
                                              (why.empty() ? std::string() : ": " + why)
                                        : failure) +
                           "; текст фрагмента сохранён"});
        w.chunk = 0;
    }
    if (!why.empty()) m_startFailure = why;
}

// Never waits for a worker to speak: it takes what has already arrived, then deals with workers
// that ended or overran their deadline.
std::vector<conversion::SpeechReply> WorkerSpeechPool::poll() {
    std::vector<conversion::SpeechReply> out;
    for (auto& w : m_workers) {
        if (w.fd < 0) continue;
        bool ended = false;
        char buf[4096];
        while (true) {
            ssize_t n = ::read(w.fd, buf, sizeof buf);
            if (n > 0) {
                w.buffer.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // End of file or a real error ends the worker; "would block" only means that there is
            // nothing more for now. Lines read before the end are still handled below, so a "done"
            // sent just before exit counts and settle() adds no second reply.
            ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
        std::string why;
        // Only complete lines are taken. A tail such as "do" stays in the buffer until the next
        // call brings the rest.
        for (std::size_t nl; (nl = w.buffer.find('\n')) != std::string::npos;) {
            std::string line = w.buffer.substr(0, nl);
            w.buffer.erase(0, nl + 1);
            if (line == "ready") {
                w.ready = true;
            } else if (line == "done" || line.rfind("failed", 0) == 0) {
                std::string msg = line == "done" ? "" : unescapeWorkerField(line.substr(7));
                if (!w.ready) {  // the engine did not start
                    why = msg;
                    ended = true;
                    ::kill(w.pid, SIGKILL);
                    break;
                }
                if (w.chunk != 0) out.push_back({w.chunk, line == "done", msg});
                w.chunk = 0;
            }
        }
        if (ended) {
            settle(w, out, why);
        } else if (w.chunk != 0 &&
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - w.since)
                           .count() > conversion::speechDeadlineSeconds(w.textBytes)) {
            // Hung or stopped (SIGKILL ends a stopped process too): the chunk fails, and
            // submit() starts a fresh worker for the next one.
            ::kill(w.pid, SIGKILL);
            // The timeout text replaces the exit status, which would only report the SIGKILL sent
            // just above.
            settle(w, out, {}, conversion::speechTimedOutText(w.textBytes));
        }
    }
    std::erase_if(m_workers, [](const Worker& w) { return w.fd < 0; });
    return out;
}

// Ends the workers without reporting their chunks. Each is reaped before its partial WAV is
// removed, so that it cannot write the file again. A second call finds an empty list and does
// nothing.
void WorkerSpeechPool::close() {
    for (auto& w : m_workers) {
        if (w.fd < 0) continue;
        ::kill(w.pid, SIGKILL);
        reap(w, nullptr);
        ::close(w.fd);
        removePart(w);
    }
    m_workers.clear();
}

std::vector<int> WorkerSpeechPool::workerPids() const {
    std::vector<int> v;
    for (const auto& w : m_workers)
        if (w.fd >= 0) v.push_back(w.pid);
    return v;
}

int WorkerSpeechPool::workerOf(int chunk) const {
    for (const auto& w : m_workers)
        if (w.fd >= 0 && w.chunk == chunk) return w.pid;
    return 0;
}

}  // namespace vocarta::speech
