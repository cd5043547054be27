#include "speech/speak_worker.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "conversion/audio_duration.h"
#include "conversion/normalising_engine.h"
#include "conversion/speech_marks.h"
#include "conversion/utterance.h"
#include "conversion/voice_id.h"
#include "conversion/voicing.h"
#include "settings/reading_data.h"
#include "speech/espeak_engine.h"
#include "speech/synthesisers.h"
#include "speech/wav_writer.h"
#include "text/error.h"

namespace vocarta::speech {

std::string escapeWorkerField(const std::string& s) {
    std::string r;
    r.reserve(s.size());
    for (char c : s) {
        if (c == '\\')
            r += "\\\\";
        else if (c == '\n')
            r += "\\n";
        else if (c == '\t')
            r += "\\t";
        else if (c == '\r')
            r += "\\r";
        else
            r += c;
    }
    return r;
}

std::string unescapeWorkerField(const std::string& s) {
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            r += s[i];
            continue;
        }
        char c = s[++i];
        r += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return r;
}

namespace {

void reply(const std::string& line) {
    std::cout << line << '\n';
    std::cout.flush();
}

// The chunk's text into `text`; what went wrong, or empty.
std::string readChunk(const std::string& textPath, std::string& text) {
    try {
        text = conversion::Voicing::readChunkText(textPath);
    } catch (const Error& e) {
        return std::string("текст фрагмента не прочитан: ") + e.what();
    }
    return {};
}

// Speaks through `engine` (the normalising decorator around `espeak`, as in the program).
std::string speakChunk(conversion::SpeechEngine& engine, EspeakEngine& espeak,
                       const std::string& textPath, const std::string& wavPath) {
    std::string chunkText;
    if (std::string why = readChunk(textPath, chunkText); !why.empty()) return why;
    conversion::discardErrors(engine);
    engine.setOutputFile(wavPath);
    engine.speak(chunkText);
    espeak.waitUntilDone();
    if (std::string err = engine.takeError(); !err.empty()) return "речь не записана: " + err;
    conversion::WavInfo info;
    if (!conversion::readWavInfo(wavPath, info)) return "аудиофайл «" + wavPath + "» не создан";
    return {};
}

// The chunk's WAV file from the samples of every piece, and where each run starts in it.
class ChunkSink final : public conversion::SampleSink {
  public:
    ChunkSink(WavWriter& wav, conversion::SpeechMarks& marks) : m_wav(wav), m_marks(marks) {}
    void samples(const short* s, std::size_t n) override {
        m_wav.write(s, n);
        m_written += static_cast<std::int64_t>(n);
    }
    void progress(std::uint32_t offset) override { m_marks.marks.emplace_back(offset, m_written); }

  private:
    WavWriter& m_wav;
    conversion::SpeechMarks& m_marks;
    std::int64_t m_written = 0;
};

// The voices of the roles when one is not eSpeak's or they differ: each piece of the chunk is
// rendered by its role's synthesiser, made at its first piece.
struct RoleVoices {
    std::vector<std::string> ids;
    std::string voicesDir;
    EspeakEngine* engine = nullptr;
    std::map<std::string, std::unique_ptr<conversion::Synthesiser>> made;

    // Otherwise the chunk is spoken whole by the selected eSpeak voice, as ever.
    bool inUse() const {
        for (const std::string& id : ids) {
            const auto voice = conversion::parseVoiceId(id);
            if (!voice || voice->engine != conversion::VoiceEngine::Espeak || id != ids.front())
                return true;
        }
        return false;
    }
    // Roles of the same voice share its synthesiser.
    conversion::Synthesiser& of(int role) {
        const std::string& id = ids[role >= 0 && role < static_cast<int>(ids.size()) ? role : 0];
        auto it = made.find(id);
        if (it == made.end()) {
            // The neural voices' phonemes come from eSpeak NG in this process: the engine's
            // measuring of its voice (a fork from its thread) must be over first.
            if (engine) engine->waitUntilIdle();
            it = made.emplace(id, makeSynthesiser(id, voicesDir)).first;
        }
        return *it->second;
    }
};

std::string speakUtterance(conversion::NormalisingEngine& normaliser, RoleVoices& voices,
                           const std::string& textPath, const std::string& wavPath) {
    std::string chunkText;
    if (std::string why = readChunk(textPath, chunkText); !why.empty()) return why;
    const std::string spoken = normaliser.spokenText(chunkText);
    try {
        WavWriter wav(wavPath, conversion::kSpeechSampleRate);
        conversion::SpeechMarks marks{
            conversion::kSpeechSampleRate, static_cast<std::int64_t>(spoken.size()), {}};
        ChunkSink sink(wav, marks);
        const int roles = static_cast<int>(voices.ids.size());
        for (const conversion::Utterance& piece :
             conversion::splitByVoice(conversion::makeUtterance(spoken, roles))) {
            conversion::Synthesiser& synth = voices.of(piece.front().voice);
            synth.render(piece, sink, {});
        }
        wav.commit();
        try {
            conversion::writeSpeechMarks(wavPath, marks);
        } catch (const Error&) {
        }
    } catch (const Error& e) {
        return std::string("речь не записана: ") + e.what();
    }
    return {};
}

// The fields of a request after its first word, split at tabs.
std::vector<std::string> requestFields(const std::string& line) {
    std::vector<std::string> fields;
    const std::size_t space = line.find(' ');
    const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    for (std::size_t from = 0;;) {
        const std::size_t tab = rest.find('\t', from);
        fields.push_back(unescapeWorkerField(rest.substr(from, tab - from)));
        if (tab == std::string::npos) break;
        from = tab + 1;
    }
    return fields;
}

// "say N\tWAV\tTEXT" and "phonemes N\tTEXT" of the speech service (worker_speech_engine.h):
// the text as it comes, through the engine itself (the program normalises).
void sayText(EspeakEngine& engine, const std::string& line) {
    const bool say = line.rfind("say ", 0) == 0;
    const std::vector<std::string> f = requestFields(line);
    if (f.size() != (say ? 3U : 2U)) {
        reply("error " + escapeWorkerField("неверный запрос к процессу озвучки"));
        reply(say ? "done" : "end");
        return;
    }
    try {
        engine.selectEngine(std::stoi(f[0]));
    } catch (const std::exception&) {
    }
    if (!say) {
        for (const std::string& clause : engine.phonemes(f[1]))
            reply("phoneme " + escapeWorkerField(clause));
        reply("end");
        return;
    }
    conversion::discardErrors(engine);
    if (f[1].empty())
        engine.setOutputToSpeaker();
    else
        engine.setOutputFile(f[1]);
    engine.setProgressListener([](std::int64_t position, std::int64_t pending) {
        reply("at " + std::to_string(position) + " " + std::to_string(pending));
    });
    engine.speak(f[2]);
    engine.setProgressListener({});
    for (std::string e = engine.takeError(); !e.empty(); e = engine.takeError())
        reply("error " + escapeWorkerField(e));
    reply("done");
}

}  // namespace

int runSpeakWorker() {
    std::ios::sync_with_stdio(false);
    std::shared_ptr<EspeakEngine> engine;
    RoleVoices roleVoices;
    std::string unknownVoice;  // an eSpeak voice asked for by name that is not there
    try {
        // No thread beside this one: each text is forked from a process of one thread.
        engine = std::make_shared<EspeakEngine>(EspeakEngine::Threading::CallingThread);
        roleVoices.engine = engine.get();
    } catch (const Error& e) {
        reply("failed " + escapeWorkerField(e.what()));
        return 1;
    }
    conversion::NormalisingEngine speaker(*engine);
    speaker.setYoWords(settings::yoWords());
    // The voice is measured at the first text (in a child): a process that only lists the
    // voices forks nothing.
    reply("ready");
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.rfind("engine ", 0) == 0) {
            try {
                engine->selectEngine(std::stoi(line.substr(7)));
            } catch (const std::exception&) {
            }
        } else if (line.rfind("speak ", 0) == 0) {
            std::string rest = line.substr(6);
            std::size_t tab = rest.find('\t');
            if (tab == std::string::npos) {
                reply("failed " + escapeWorkerField("неверный запрос к процессу озвучки"));
                continue;
            }
            const std::string textPath = unescapeWorkerField(rest.substr(0, tab));
            const std::string wavPath = unescapeWorkerField(rest.substr(tab + 1));
            std::string err =
                !unknownVoice.empty()
                    ? "речь не записана: голос eSpeak NG «" + unknownVoice + "» не найден"
                : roleVoices.inUse() ? speakUtterance(speaker, roleVoices, textPath, wavPath)
                                     : speakChunk(speaker, *engine, textPath, wavPath);
            reply(err.empty() ? std::string("done") : "failed " + escapeWorkerField(err));
        } else if (line.rfind("voices ", 0) == 0) {
            roleVoices.ids.clear();
            roleVoices.made.clear();
            std::string rest = line.substr(7);
            for (std::size_t from = 0;;) {
                const std::size_t tab = rest.find('\t', from);
                roleVoices.ids.push_back(unescapeWorkerField(rest.substr(from, tab - from)));
                if (tab == std::string::npos) break;
                from = tab + 1;
            }
            // One eSpeak voice for every role: the chunk is spoken whole by it.
            unknownVoice.clear();
            if (!roleVoices.inUse() && !roleVoices.ids.empty()) {
                const std::string name = conversion::parseVoiceId(roleVoices.ids.front())->name;
                unknownVoice = name;
                for (int n = 1; n <= engine->engineCount(); ++n)
                    if (engine->voiceName(n) == name) {
                        engine->selectEngine(n);
                        unknownVoice.clear();
                    }
            }
        } else if (line == "list") {
            for (int n = 1; n <= engine->engineCount(); ++n)
                reply("voice " + escapeWorkerField(engine->voiceName(n)) + "\t" +
                      escapeWorkerField(engine->engineName(n)));
            reply("end");
        } else if (line.rfind("say ", 0) == 0 || line.rfind("phonemes ", 0) == 0) {
            sayText(*engine, line);
        } else if (line.rfind("voicesdir ", 0) == 0) {
            roleVoices.voicesDir = unescapeWorkerField(line.substr(10));
            roleVoices.made.clear();
        } else if (line.rfind("set ", 0) == 0) {
            const std::string setting = unescapeWorkerField(line.substr(4));
            if (setting.rfind("normalise ", 0) == 0)
                speaker.setNormalising(setting != "normalise 0");
        }
    }
    return 0;
}

}  // namespace vocarta::speech
