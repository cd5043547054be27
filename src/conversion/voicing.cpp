/*
 * Makes one chunk's MP3: the engine speaks the text file into a WAV, an external encoder process
 * turns that into an MP3, and the MP3 is accepted once its length agrees with the WAV's.
 * voiceChunk runs both steps; startEncoder, watchEncoder and finishEncoding are the encoder step
 * in pieces, so that another loop can drive it as well. Expected failures come back as a
 * ChunkOutcome, while startEncoder throws. The waits for a chunk go through waitTick, which serves
 * the observer between looks at the stop flag. A trial on a moment of silence can test the encoder
 * beforehand.
 */
#include "conversion/voicing.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "conversion/audio_duration.h"
#include "conversion/encoder_command.h"
#include "conversion/speech_watch.h"
#include "text/error.h"
#include "text/line_reader.h"
#include "text/shown_text.h"
#include "text/system_error.h"

namespace fs = std::filesystem;

namespace vocarta::conversion {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

ChunkOutcome failed(std::string message) {
    ChunkOutcome o;
    o.kind = ChunkOutcome::Kind::Failed;
    o.message = std::move(message);
    return o;
}

ChunkOutcome stoppedOutcome() {
    ChunkOutcome o;
    o.kind = ChunkOutcome::Kind::Stopped;
    return o;
}

// The encoder logs live in a folder of this process alone (made by mkdtemp, mode 0700):
// nobody can plant a link under a predictable name there. Folders of owners that have
// died (a killed run) are removed when the next one is made.
class LogFolder {
  public:
    // The first call makes the folder. A failure is remembered in the object, so later calls throw
    // the same message without trying again.
    static const std::string& path() {
        static LogFolder folder;
        if (folder.m_path.empty())
            throw Error("Не удалось создать папку для журналов кодировщика во временной папке " +
                        folder.m_where + ": " + systemErrorText(folder.m_why) +
                        ". Укажите в TMPDIR папку, в которую можно записывать");
        return folder.m_path;
    }
    ~LogFolder() {
        if (m_path.empty()) return;
        std::error_code ec;
        // A forked child that exits normally runs this destructor too; the owner check keeps it
        // from deleting its parent's logs.
        if (::getpid() == m_owner) fs::remove_all(m_path, ec);
    }

  private:
    LogFolder() : m_owner(::getpid()) {
        std::error_code ec;
        fs::path tmp = fs::temp_directory_path(ec);
        if (ec) tmp = "/tmp";
        removeStale(tmp);
        // mkdtemp replaces the six X in place. The process id in the name is what removeStale
        // later reads to find the owner.
        std::string tmpl = (tmp / (kPrefix + std::to_string(m_owner) + "-XXXXXX")).string();
        if (::mkdtemp(tmpl.data())) {
            m_path = tmpl;
            return;
        }
        // errno is saved at once, before the calls below can change it.
        m_why = errno;
        const char* named = std::getenv("TMPDIR");
        // TMPDIR is named in the message when it is really where the path came from;
        // temp_directory_path can also take it from elsewhere.
        m_where =
            (named && *named && fs::path(named) == tmp ? "TMPDIR «" : "«") + tmp.string() + "»";
    }
    static void removeStale(const fs::path& tmp) {
        std::error_code ec;
        for (fs::directory_iterator it(tmp, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.rfind(kPrefix, 0) != 0) continue;
            // strtol stops at the hyphen: "vocarta-logs-4711-aB3xYz" gives 4711. Zero and negative
            // values are refused below, because kill() would take them for process groups.
            const long pid = std::strtol(name.c_str() + kPrefix.size(), nullptr, 10);
            struct stat st {};
            // lstat does not follow links, so a link to a folder is not taken for one. Folders of
            // other users are left alone.
            if (pid <= 0 || ::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
                st.st_uid != ::geteuid())
                continue;
            // Signal 0 is not delivered; it just asks whether the process exists. ESRCH alone
            // means it is gone, while EPERM means it lives under another user. If the id has been
            // reused, the folder stays for now.
            if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
                std::error_code rc;
                fs::remove_all(it->path(), rc);
            }
        }
    }
    inline static const std::string kPrefix = "vocarta-logs-";
    std::string m_path;
    pid_t m_owner;
    int m_why = 0;        // why the folder could not be made
    std::string m_where;  // the temporary folder tried, as a message names it
};

// The last line the encoder wrote, to say why it failed.
std::string lastLogLine(const std::string& log) {
    std::FILE* f = std::fopen(log.c_str(), "rb");
    if (!f) return {};
    std::string all;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        all.append(buf, n);
        // Only the end of the log matters. Cutting back to 8192 bytes once 16384 are passed bounds
        // the memory at about 20 KB without moving the text on each read.
        if (all.size() > 16384) all.erase(0, all.size() - 8192);
    }
    std::fclose(f);
    // The encoder draws its progress for a terminal ("clear to end of line", cursor moves):
    // none of that may reach the user's terminal or the window's status box.
    all = text::withoutTerminalControls(all);
    while (!all.empty() && (all.back() == '\n' || all.back() == '\r' || all.back() == ' '))
        all.pop_back();
    // A carriage return counts as a line end too, since a progress display redraws its line after
    // one.
    std::size_t cut = all.find_last_of("\r\n");
    std::string line = cut == std::string::npos ? all : all.substr(cut + 1);
    // If nothing but blanks is left, the search gives npos and the whole line is erased.
    line.erase(0, line.find_first_not_of(' '));
    if (line.size() > 300) {
        line.resize(300);
        line += "…";
    }
    return line;
}

}  // namespace

// Making the folder ahead of the first encoder lets an unwritable temporary folder show before any
// chunk is spoken.
void makeEncoderLogFolder() {
    LogFolder::path();
}

namespace {
// A mono 16-bit WAV of silence, as the speech engine writes its chunks.
bool writeSilentWav(const std::string& path, int rate, double seconds) {
    // For 22050 Hz and 0.2 s this is 4410 frames, or 8820 bytes of sound.
    const std::uint32_t frames = static_cast<std::uint32_t>(rate * seconds);
    const std::uint32_t data = frames * 2;
    std::string head;
    // Shifting puts the low byte first, as WAV wants it, whatever the machine's own byte order.
    auto u32 = [&](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) head += static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    auto u16 = [&](std::uint16_t v) {
        head += static_cast<char>(v & 0xFF);
        head += static_cast<char>(v >> 8);
    };
    head += "RIFF";
    // The RIFF size leaves out its own 8-byte start: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's head make 36.
    u32(36 + data);
    head += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<std::uint32_t>(rate));
    // Bytes per second: one channel of two bytes per frame. The next two fields are the bytes per
    // frame and the bits per sample.
    u32(static_cast<std::uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    head += "data";
    u32(data);
    head.append(data, '\0');
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts as
    // well, because buffered data may fail to be written only then.
    return std::fclose(f) == 0 && ok;
}
}  // namespace

// Returns false when the user stopped the trial and throws when the encoder failed it. A trial
// without a verdict, for want of a WAV or of time, returns true and lets the run go on.
bool checkEncoderOnTrial(ProcessRunner& runner, const JobParameters& params,
                         const std::atomic<bool>& stop, const std::string& optionsWhere) {
    const TrialEncode t = trialEncode(runner, params, stop);
    if (t.stopped) return false;
    if (!t.problem.empty())
        // The options in quotes: their leading and trailing blanks are part of them.
        throw Error(
            "Озвучка не начата: MP3-кодировщик не закодировал пробный звук с "
            "параметрами «\"" +
            params.encoderOptions + "\"» — проверьте кодировщик и его параметры (" + optionsWhere +
            "): " + t.problem);
    return true;
}

// Encodes 0.2 s of silence with the run's own command. The three files have fixed names in this
// process's folder, so trials must not overlap, and each return path removes them.
TrialEncode trialEncode(ProcessRunner& runner, const JobParameters& params,
                        const std::atomic<bool>& stop) {
    const std::string folder = LogFolder::path();
    const std::string wav = folder + "/vocarta-trial.wav";
    const std::string mp3 = folder + "/vocarta-trial.mp3";
    const std::string log = folder + "/vocarta-trial.log";
    auto cleanUp = [&] {
        removeFileIfPresent(wav);
        removeFileIfPresent(mp3);
        removeFileIfPresent(log);
    };
    cleanUp();
    TrialEncode t;
    if (!writeSilentWav(wav, 22050, 0.2)) {
        cleanUp();
        return t;  // nothing to try with: the run finds out for itself
    }
    const auto cmd = encoderCommand(params.encoderPath, params.encoderOptions, wav, mp3);
    int pid = 0;
    try {
        // An encoder that cannot even be started is a problem of the trial, not an exception for
        // the caller.
        pid = runner.start(cmd.argv, log);
    } catch (const Error& e) {
        cleanUp();
        t.problem = e.what();
        return t;
    }
    // The user's own limit applies if it is shorter: 3000 ms gives 3 s, while 60000 ms or no limit
    // gives 5 s.
    const double limit =
        params.encoderTimeoutMs > 0 ? std::min(5.0, params.encoderTimeoutMs / 1000.0) : 5.0;
    const auto deadline = Clock::now() + std::chrono::duration<double>(limit);
    std::optional<int> code;
    // poll comes first in the condition, so an exit code that is already there is taken even if
    // the stop or the deadline arrived meanwhile.
    while (!(code = runner.poll(pid)) && !stop.load() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // A slow encoder is not refused: `problem` stays empty, and `stopped` tells the user's stop
    // from the deadline.
    if (!code) {
        endProcesses(runner, {pid}, [] {});
        cleanUp();
        t.stopped = stop.load();
        return t;
    }
    // The log must be read before cleanUp deletes it.
    const std::string why = *code != 0 ? lastLogLine(log) : std::string();
    cleanUp();
    if (*code != 0)
        t.problem = "кодировщик завершился с кодом " + std::to_string(*code) +
                    (why.empty() ? std::string() : ": " + why) + " (команда: " + cmd.line + ")";
    return t;
}

bool nonEmptyFile(const std::string& path) {
    std::error_code ec;
    // On an error file_size returns the largest value, which is above 0, so the test of `ec` is
    // what refuses the file.
    return fs::is_regular_file(path, ec) && fs::file_size(path, ec) > 0 && !ec;
}

// True means that nothing is left at `path`, whether or not there was anything before. On false,
// errno holds the reason remove() gave, which leftoverNotRemoved relies on.
bool removeFileIfPresent(const std::string& path) {
    if (std::remove(path.c_str()) == 0) return true;
    const int why = errno;
    if (why == ENOENT) return true;
    // remove() can name another reason although there is no such entry, so the entry itself is
    // looked for before this counts as a failure.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return true;
    // lstat may have overwritten errno.
    errno = why;
    return false;
}

// Call it straight after a failed removeFileIfPresent: the reason is taken from errno before
// anything else runs.
std::string leftoverNotRemoved(const std::string& what, const std::string& path) {
    const int why = errno;
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is missing still counts as
    // present.
    if (fs::exists(fs::symlink_status(path, ec)))
        return what + " «" + path + "» не удаляется: " + systemErrorText(why);
    // The way to it: a folder gone, replaced or closed to this user.
    return "файл «" + path + "» недоступен: " + systemErrorText(why);
}

Voicing::Voicing(SpeechEngine& engine, ProcessRunner& runner, ConversionObserver* observer,
                 const std::atomic<bool>& stop)
    : m_engine(engine), m_runner(runner), m_observer(observer), m_stop(stop) {}

// Joins the lines with nothing between them, so the engine gets one text without line ends.
std::string Voicing::readChunkText(const std::string& path) {
    text::LineReader in(path);
    std::string chunkText, r;
    while (in.next(r)) chunkText += r;
    return chunkText;
}

// The observer is pumped while the process is being ended, so a window keeps reacting during that
// time.
void Voicing::endEncoder(int pid) {
    endProcesses(m_runner, {pid}, [this] {
        if (m_observer) m_observer->pump(false);
    });
}

// One step of a waiting loop. Without an observer it sleeps 2 ms, so that the loop does not keep a
// processor busy. The m_duringWait hook, if set, runs on every step and should be short.
void Voicing::waitTick() {
    if (m_observer)
        m_observer->pump(true);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (m_duringWait) m_duringWait();
}

// Speaks the chunk's text file into its WAV and waits for the end. It returns Done with the WAV's
// length, Stopped on the user's stop, or Failed with a message; read errors of the text become
// Failed too.
ChunkOutcome Voicing::speak(const ConversionState& s) {
    if (m_observer) {
        m_observer->stopButtonVisible(true);
        m_observer->status(kStatusSpeaking);
    }
    std::string chunkText;
    std::uint64_t size = 0;
    try {
        // The file's size in bytes also sets the time limits below, so a longer text is given more
        // time.
        size = text::fileSize(s.w);
        chunkText = readChunkText(s.w);
    } catch (const Error& e) {
        return failed(std::string("текст фрагмента не прочитан: ") + e.what());
    }
    if (m_observer) {
        m_observer->chunkProgressMaximum(static_cast<std::int64_t>(2 * size));
        m_observer->chunkProgress(0);
        m_observer->pump(false);
    }
    // An older WAV (from a run that was cut off) must not pass for this one.
    if (!removeFileIfPresent(s.wav)) return failed(leftoverNotRemoved("старый аудиофайл", s.wav));
    // An error left over from an earlier chunk would otherwise be taken for this one's after the
    // wait.
    discardErrors(m_engine);

    auto t0 = Clock::now();
    // The output file has to be set before speak() queues the text.
    m_engine.setOutputFile(s.wav);
    m_engine.speak(chunkText);
    bool slowTold = false;
    while (m_engine.pending() > 0) {
        waitTick();
        if (m_observer) m_observer->chunkProgress(m_engine.position());
        if (stopped()) {
            // The time counts towards the total even when the chunk is cut short, as it does on
            // the deadline path.
            m_speakSeconds += secondsSince(t0);
            return stoppedOutcome();
        }
        // The engine's speaking process hung or was stopped: the same watch as the workers'.
        const double ran = secondsSince(t0);
        // The warning is given once per chunk and does not end the wait; only the deadline below
        // does.
        if (!slowTold && ran > unusualSpeechSeconds(size)) {
            slowTold = true;
            if (m_observer) m_observer->warning(slowSpeechWarning(s.chunkNumber, ran, size));
        }
        if (ran > speechDeadlineSeconds(size)) {
            m_engine.stop();
            // Errors caused by stopping the engine must not turn up in the next chunk.
            discardErrors(m_engine);
            m_speakSeconds += ran;
            return failed(engineTimedOutText(size));
        }
    }
    m_speakSeconds += secondsSince(t0);

    // The engine's own error is reported before the WAV is looked at, since a missing or empty
    // file would just be its consequence.
    std::string err = m_engine.takeError();
    if (!err.empty()) return failed("речь не записана: " + err);
    WavInfo info;
    if (!readWavInfo(s.wav, info)) return failed("аудиофайл «" + s.wav + "» не создан");
    // A WAV can have a valid header and no sound; encoding it would give an MP3 without speech.
    if (info.frames == 0) return failed("аудиофайл «" + s.wav + "» пуст");
    ChunkOutcome o;
    o.audioSeconds = info.seconds();
    return o;
}

// Clears the way, opens the log and starts the encoder without waiting for it. The caller then
// owns the process: it must poll e.pid and go on to finishEncoding, or end the process itself.
// Throws if the old MP3 cannot be removed or the process does not start.
RunningEncoder Voicing::startEncoder(const ConversionState& s, const JobParameters& params,
                                     double audioSeconds) {
    RunningEncoder e;
    e.chunk = s.chunkNumber;
    e.w = s.w;
    e.wav = s.wav;
    e.mp3 = s.mp3;
    e.audioSeconds = audioSeconds;
    // A leftover MP3 must not pass for this run's.
    if (!removeFileIfPresent(s.mp3)) throw Error(leftoverNotRemoved("старый MP3-файл", s.mp3));
    e.log = LogFolder::path() + "/" + s.n + ".log";
    // O_EXCL below refuses an existing file, so a log from an earlier try at this chunk has to go
    // first.
    removeFileIfPresent(e.log);
    auto cmd = encoderCommand(params.encoderPath, params.encoderOptions, s.wav, s.mp3);
    e.line = cmd.line;
    if (m_observer)
        m_observer->detail("Кодировщик фрагмента " + chunkName(s.chunkNumber) + ": " + e.line);
    int fd = ::open(e.log.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // The log serves the error messages alone, so failing to create or write it here does not hold
    // up the encoding.
    if (fd >= 0) {
        const std::string first = cmd.line + "\n";
        [[maybe_unused]] auto n = ::write(fd, first.data(), first.size());
        ::close(fd);
    }
    // The clock is read before the start, so launching the process counts towards its time limit.
    e.started = Clock::now();
    e.pid = m_runner.start(cmd.argv, e.log);
    return e;
}

// Call it once the process has ended. It judges the result in order: exit code, presence of the
// MP3, its size, then its length. A rejected MP3 is removed, so that a later run does not find it.
ChunkOutcome Voicing::finishEncoding(const RunningEncoder& e, int exitCode,
                                     const JobParameters& params) {
    // This sums the time of each encoder, so encoders running side by side add up to more than the
    // clock shows.
    m_encodeSeconds += secondsSince(e.started);
    std::string why = exitCode != 0 ? lastLogLine(e.log) : std::string();
    removeFileIfPresent(e.log);
    if (exitCode != 0) {
        // What a failed encoder left (a full disk cuts it short) is no MP3.
        removeFileIfPresent(e.mp3);
        // startEncoder put the command on the log's first line. If that is also the last line, the
        // encoder said nothing, and repeating the command as a reason would be pointless.
        return failed("кодировщик завершился с кодом " + std::to_string(exitCode) +
                      (why.empty() || why == e.line ? std::string() : ": " + why) +
                      " (команда: " + e.line + ")");
    }
    std::error_code ec;
    if (!fs::exists(e.mp3, ec)) return failed("кодировщик не создал MP3-файл «" + e.mp3 + "»");
    if (!nonEmptyFile(e.mp3)) {
        removeFileIfPresent(e.mp3);
        return failed("кодировщик оставил пустой MP3-файл «" + e.mp3 + "» (удалён)");
    }
    // Exit code 0 proves nothing: only an MP3 that decodes to the WAV's length is done.
    double wav = e.audioSeconds >= 0 ? e.audioSeconds : wavSeconds(e.wav);
    // `why` is empty here after exit code 0 and is reused to receive the reason for a mismatch.
    if (!mp3MatchesWav(e.mp3, wav, why)) {
        removeFileIfPresent(e.mp3);
        return failed(why + " (удалён; команда: " + e.line + ")");
    }
    // Only now is the MP3 the chunk's one copy; the text and WAV may go.
    if (params.deleteTxt && !removeFileIfPresent(e.w) && m_observer)
        m_observer->warning("Не удалось удалить «" + e.w + "»");
    if (params.deleteWav && !removeFileIfPresent(e.wav) && m_observer)
        m_observer->warning("Не удалось удалить «" + e.wav + "»");
    ChunkOutcome o;
    o.audioSeconds = e.audioSeconds;
    return o;
}

// For 60 s of sound: 60 / 20 = 3 s expected, so 30 s is unusual. Short chunks are held at 0.3 s,
// which gives 3 s, and so is an unknown, negative length.
double unusualEncoderSeconds(double audioSeconds) {
    // The encoder turns speech into MP3 at twenty times its length or faster.
    return 10 * std::max(0.3, std::max(0.0, audioSeconds) / 20);
}

// Call it on each round of the wait. It returns a Failed outcome after ending an encoder that
// passed the user's limit, with its MP3 and log removed, and nothing while the wait should go on.
std::optional<ChunkOutcome> Voicing::watchEncoder(RunningEncoder& e, const JobParameters& params) {
    const double ran = secondsSince(e.started);
    // A limit of 0 or less means none; then just the warning below remains.
    if (const std::int64_t limit = params.encoderTimeoutMs; limit > 0 && ran * 1000 > limit) {
        endEncoder(e.pid);
        m_encodeSeconds += ran;
        removeFileIfPresent(e.mp3);
        removeFileIfPresent(e.log);
        // Whole seconds are shown as such: 90000 gives "90 с", while 1500 gives "1500 мс".
        const std::string given =
            limit % 1000 == 0 ? std::to_string(limit / 1000) + " с" : std::to_string(limit) + " мс";
        return failed("кодировщик не закончил работу за " + given +
                      " и остановлен (команда: " + e.line + ")");
    }
    // The flag is kept in `e`, so encoders watched in turn get one warning apiece.
    if (!e.slowTold && ran > unusualEncoderSeconds(e.audioSeconds)) {
        e.slowTold = true;
        if (m_observer) {
            m_observer->warning(
                "Кодировщик фрагмента " + chunkName(e.chunk) + " работает необычно долго (" +
                std::to_string(static_cast<long>(ran)) + " с); если он завис, остановите работу");
            // voiceChunk hides the button while encoding; a user told to stop a hung encoder needs
            // it back.
            m_observer->stopButtonVisible(true);
        }
    }
    return std::nullopt;
}

// An exit code that is already there wins over a stop. On nullopt the process is still running and
// the caller has to end it.
std::optional<int> Voicing::waitProcess(int pid) {
    while (true) {
        if (auto code = m_runner.poll(pid)) return code;
        waitTick();
        if (stopped()) return std::nullopt;
    }
}

// The sequential way through a chunk: speak, start the encoder, wait, judge. A chunk that was not
// spoken goes back as it is, without starting an encoder.
ChunkOutcome Voicing::voiceChunk(const ConversionState& s, const JobParameters& params) {
    ChunkOutcome spoken = speak(s);
    if (spoken.kind != ChunkOutcome::Kind::Done) return spoken;

    if (m_observer) {
        m_observer->stopButtonVisible(false);
        m_observer->status(kStatusEncoding);
        m_observer->chunkProgress(0);
        m_observer->pump(false);
    }
    RunningEncoder e;
    try {
        e = startEncoder(s, params, spoken.audioSeconds);
    } catch (const Error& err) {
        return failed(err.what());
    }
    std::optional<int> code;
    // The time limit is checked before each wait. On a timeout watchEncoder has already ended the
    // process and cleaned up, so its outcome is returned directly.
    while (!(code = m_runner.poll(e.pid))) {
        if (auto timedOut = watchEncoder(e, params)) return *timedOut;
        waitTick();
        if (stopped()) break;
    }
    if (!code) code = m_runner.poll(e.pid);  // it may have ended just as the stop came
    if (!code) {
        // The process is ended before its files are removed, since a live encoder could go on
        // writing the MP3. The WAV and the text stay.
        endEncoder(e.pid);
        removeFileIfPresent(e.log);
        removeFileIfPresent(e.mp3);  // half an MP3 is no MP3
        return stoppedOutcome();
    }
    return finishEncoding(e, *code, params);
}

}  // namespace vocarta::conversion
