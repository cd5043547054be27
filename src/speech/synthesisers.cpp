/*
 * Turns utterances into 16-bit samples, and picks the engine from a voice id. Both engines go the
 * same way in render(): the parts become one tagged text, the engine's speech ends up in a
 * temporary WAV file, and the sink gets one progress report and then all the samples in a single
 * call. The eSpeak side keeps a child process between calls and talks to it in lines over a socket
 * pair, strictly one request and one answer at a time. The neural side does its work through
 * NeuralSpeaker and has its sample rate checked at construction.
 */
#include "speech/synthesisers.h"

#include <signal.h>
#include <sndfile.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "conversion/speech_marks.h"
#include "conversion/voice_id.h"
#include "settings/default_dictionary.h"
#include "speech/espeak_data_dir.h"
#include "speech/neural_speaker.h"
#include "speech/neural_voice_process.h"
#include "speech/speak_worker.h"
#include "text/error.h"

namespace vocarta::speech {
namespace {

namespace fs = std::filesystem;

// The count passed to libsndfile is in single samples, not frames: 100 stereo frames need room for
// 200 values, interleaved. The result is cut to what was really read, so a short file gives fewer
// samples instead of a tail of zeros.
std::vector<short> readWavSamples(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) throw Error("аудиофайл «" + path + "» не читается");
    std::vector<short> out(static_cast<std::size_t>(info.frames) * info.channels);
    const sf_count_t got = sf_read_short(f, out.data(), static_cast<sf_count_t>(out.size()));
    sf_close(f);
    out.resize(static_cast<std::size_t>(std::max<sf_count_t>(got, 0)));
    return out;
}

// eSpeak in a speaking worker of its own (speak_worker.h), started at the first piece: the
// parts become a tagged text again, spoken into a temporary WAV file that is read back
// whole. A process of its own, since the neural voices' phonemes come from eSpeak NG as
// well, whose global state (its sample callback above all) would be shared otherwise.
class EspeakSynthesiser final : public conversion::Synthesiser {
  public:
    explicit EspeakSynthesiser(std::string voice) : m_voice(std::move(voice)) {}
    ~EspeakSynthesiser() override { end(); }

    int sampleRate() const override { return conversion::kSpeechSampleRate; }
    conversion::SynthesiserAbilities abilities() const override { return {true, true, true}; }

    void render(const conversion::Utterance& parts, conversion::SampleSink& sink,
                const std::function<bool()>& stop) override {
        // An empty `stop` may be passed, and calling it would throw, hence the test first. This is
        // the only look at it: a piece once sent to the worker is spoken to its end.
        if (stop && stop()) return;
        start();
        // Shared by all instances, and atomic, so that two of them rendering on different threads
        // never get the same file name; the process id keeps separate runs of the program apart.
        static std::atomic<int> counter{0};
        const std::string base =
            (fs::temp_directory_path() /
             ("vocarta-espeak-" + std::to_string(::getpid()) + "-" + std::to_string(++counter)))
                .string();
        // Declared before the first file is written, so the files go away on every exit, the
        // throws below included. Removing one that was never made does no harm.
        struct Remove {
            std::string base;
            ~Remove() {
                std::remove((base + ".txt").c_str());
                std::remove((base + ".wav").c_str());
                std::remove(conversion::speechMarksPathFor(base + ".wav").c_str());
            }
        } remove{base};
        {
            // The inner block closes the stream before the worker is told to read the file. The
            // flush brings a full disk to light here, not as a text cut short in the speech.
            std::ofstream text(base + ".txt", std::ios::binary);
            text << conversion::taggedText(parts) << "\r\n";
            if (!text.flush()) throw Error("не записан временный файл «" + base + ".txt»");
        }
        // A tab parts the two paths and a newline ends the command, so the paths go through
        // escapeWorkerField() first.
        send("speak " + escapeWorkerField(base + ".txt") + "\t" + escapeWorkerField(base + ".wav"));
        const std::string answer = line();
        // After "failed REASON" the worker is kept for the next piece. Any other answer, such as
        // the empty one of a closed socket, means it can't be relied on: end() clears it away, and
        // the next render() starts a new one.
        if (answer != "done") {
            if (answer.rfind("failed ", 0) == 0) throw Error(unescapeWorkerField(answer.substr(7)));
            end();
            throw Error("процесс озвучки eSpeak NG завершился, не договорив текст");
        }
        const std::vector<short> s = readWavSamples(base + ".wav");
        if (!parts.empty()) sink.progress(parts.front().offset);
        sink.samples(s.data(), s.size());
    }

  private:
    void start() {
        if (m_pid > 0) return;
        int sv[2];
        // Close-on-exec keeps the worker from inheriting our end of the pair, which would hide our
        // closing it. The copies that dup2() puts on its standard input and output don't carry the
        // flag and stay open.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
            throw Error("процесс озвучки eSpeak NG не запустился");
        // The worker is this same program run again with another argument. The strings are made
        // before fork(), since in a child of a threaded process allocating memory could hang.
        std::string program = "/proc/self/exe", arg = kSpeakWorkerArgument;
        char* argv[] = {program.data(), arg.data(), nullptr};
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::dup2(sv[1], 0);
            ::dup2(sv[1], 1);
            ::execv(program.c_str(), argv);
            ::_exit(127);
        }
        ::close(sv[1]);
        if (pid < 0) {
            ::close(sv[0]);
            throw Error("процесс озвучки eSpeak NG не запустился");
        }
        // Set before the first line() so that end() can clean up if the greeting is wrong. Our
        // copy of the worker's end is closed by now, so its death ends the stream and line()
        // returns instead of waiting for ever.
        m_pid = pid;
        m_fd = sv[0];
        const std::string first = line();
        if (first != "ready") {
            // Without this m_pid would stay set, and the next start() would take the failed worker
            // for a running one.
            end();
            throw Error(first.rfind("failed ", 0) == 0 ? unescapeWorkerField(first.substr(7))
                                                       : "процесс озвучки eSpeak NG не запустился");
        }
        // The text comes normalised already; the voice by its eSpeak name.
        send("set normalise 0");
        send("voices " + escapeWorkerField(conversion::formatVoiceId(
                             {conversion::VoiceEngine::Espeak, m_voice})));
    }

    // Does nothing when no worker runs, so it may be called twice. The process is waited for, or
    // it would remain as a zombie; its folders are removed after that, while m_pid still holds its
    // number, as a killed process can't tidy up after itself.
    void end() {
        if (m_pid <= 0) return;
        ::close(m_fd);
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        EspeakDataDir::removeFoldersOf(m_pid);
        m_pid = 0;
        m_fd = -1;
    }

    // Repeats until the whole line is out, as a socket may take only part of it. MSG_NOSIGNAL
    // matters: writing to a dead worker would otherwise raise SIGPIPE and end the program.
    void send(const std::string& l) {
        const std::string all = l + "\n";
        for (std::size_t done = 0; done < all.size();) {
            const ssize_t n = ::send(m_fd, all.data() + done, all.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;  // the answer's absence tells
            done += static_cast<std::size_t>(n);
        }
    }

    // Returns the next line without its newline and keeps the rest for the next call: from
    // "done\nab" it gives "done" and leaves "ab" in m_buffer. An end of stream or a read error
    // gives an empty string, which callers treat as a lost worker.
    std::string line() {
        for (;;) {
            if (const std::size_t nl = m_buffer.find('\n'); nl != std::string::npos) {
                std::string l = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                return l;
            }
            char buf[4096];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return {};
            m_buffer.append(buf, static_cast<std::size_t>(n));
        }
    }

    std::string m_voice;
    // 0 while no worker runs; start() and end() go by this, and m_fd is valid only when it is
    // above 0.
    int m_pid = 0;
    int m_fd = -1;
    std::string m_buffer;
};

// A neural voice: the parts as a tagged text through NeuralSpeaker (which reads the tags
// and stress marks as eSpeak's voices do), brought to the speech level by writeSpeechWav()
// into a temporary WAV file that is read back: one way to the level for `say` and a run.
class NeuralSynthesiser final : public conversion::Synthesiser {
  public:
    NeuralSynthesiser(const std::string& name, const std::string& voicesDir)
        : m_name(name),
          m_speaker(findNeuralVoice(voicesDir, name), findNeuralPython(),
                    (fs::path(settings::dataDir()) / "piper" / "neural_voice.py").string()) {
        // The rate is known only once m_speaker has loaded the voice. Refusing a 16000 Hz voice
        // here is what lets sampleRate() return the constant.
        const int rate = m_speaker.voice().sampleRate;
        if (rate != conversion::kSpeechSampleRate)
            throw Error("Нейронный голос «" + name + "» звучит с частотой " + std::to_string(rate) +
                        " Гц, а фрагменты книги пишутся с " +
                        std::to_string(conversion::kSpeechSampleRate) +
                        " Гц: такой голос пока не поддерживается");
    }

    int sampleRate() const override { return conversion::kSpeechSampleRate; }
    conversion::SynthesiserAbilities abilities() const override { return {false, false, false}; }

    void render(const conversion::Utterance& parts, conversion::SampleSink& sink,
                const std::function<bool()>& stop) override {
        if (parts.empty() || (stop && stop())) return;
        const std::vector<short> speech = m_speaker.speak(conversion::taggedText(parts));
        // Asked again because speaking may take long; speech finished after a stop is dropped and
        // never reaches the sink.
        if (stop && stop()) return;
        static std::atomic<int> counter{0};
        const std::string wav =
            (fs::temp_directory_path() / ("vocarta-neural-" + std::to_string(::getpid()) + "-" +
                                          std::to_string(++counter) + ".wav"))
                .string();
        struct Remove {
            std::string path;
            ~Remove() { std::remove(path.c_str()); }
        } remove{wav};
        writeSpeechWav(wav, speech, sampleRate());
        // The sink gets the samples read back, not `speech`, which has not been brought to the
        // level.
        const std::vector<short> out = readWavSamples(wav);
        sink.progress(parts.front().offset);
        sink.samples(out.data(), out.size());
    }

  private:
    std::string m_name;
    NeuralSpeaker m_speaker;
};

}  // namespace

// A neural voice is loaded here, so its errors show at once; an eSpeak worker that cannot start is
// reported only by the first render().
std::unique_ptr<conversion::Synthesiser> makeSynthesiser(const std::string& voiceId,
                                                         const std::string& voicesDir) {
    std::string why;
    const std::optional<conversion::VoiceId> id = conversion::parseVoiceId(voiceId, &why);
    if (!id) throw Error(why);
    if (id->engine == conversion::VoiceEngine::Neural)
        return std::make_unique<NeuralSynthesiser>(
            id->name, voicesDir.empty() ? defaultNeuralVoicesDir() : voicesDir);
    return std::make_unique<EspeakSynthesiser>(id->name);
}

}  // namespace vocarta::speech
