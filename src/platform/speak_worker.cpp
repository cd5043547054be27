/*
 * Serves speech requests read line by line from standard input and answers on standard output.
 * Start-up ends in "ready", or in "failed" with a reason and exit code 1. A speak request names a
 * text file and a WAV file and gets "done" or "failed"; engine and set requests change state for
 * later speaking and get no answer.
 */
#include "platform/speak_worker.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "conversion/audio_duration.h"
#include "conversion/normalising_engine.h"
#include "conversion/voicing.h"
#include "platform/espeak_engine.h"
#include "settings/reading_data.h"
#include "text/error.h"

namespace vocarta::platform {

// Line breaks and tabs separate messages and fields, so none may stay raw inside a field. The
// backslash is doubled too, or a path holding a backslash and an n would come back as a line
// break.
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
        // Taking both characters at once keeps a doubled backslash followed by n from reading as a
        // line break; an unknown escape gives its second character.
        char c = s[++i];
        r += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return r;
}

namespace {

void reply(const std::string& line) {
    std::cout << line << '\n';
    // Without the flush an answer could sit in the buffer while the other side waits for it.
    std::cout.flush();
}

// Speaks through `engine` (the normalising decorator around `espeak`, as in the program).
std::string speakChunk(conversion::SpeechEngine& engine, EspeakEngine& espeak,
                       const std::string& textPath, const std::string& wavPath) {
    std::string chunkText;
    try {
        chunkText = conversion::Voicing::readChunkText(textPath);
    } catch (const Error& e) {
        return std::string("текст фрагмента не прочитан: ") + e.what();
    }
    // Errors left from earlier are dropped first, so that the one taken after the wait belongs to
    // this chunk.
    conversion::discardErrors(engine);
    engine.setOutputFile(wavPath);
    engine.speak(chunkText);
    espeak.waitUntilDone();
    if (std::string err = engine.takeError(); !err.empty()) return "речь не записана: " + err;
    conversion::WavInfo info;
    // No reported error is not enough: the WAV header must also be readable. An empty result means
    // success.
    if (!conversion::readWavInfo(wavPath, info)) return "аудиофайл «" + wavPath + "» не создан";
    return {};
}

}  // namespace

int runSpeakWorker() {
    std::ios::sync_with_stdio(false);
    std::unique_ptr<EspeakEngine> engine;
    try {
        engine = std::make_unique<EspeakEngine>();
        engine->initialise();
    } catch (const Error& e) {
        reply("failed " + escapeWorkerField(e.what()));
        return 1;
    }
    conversion::NormalisingEngine speaker(*engine);
    speaker.setYoWords(settings::yoWords());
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
            // The split comes before unescaping: a tab within a path is still escaped here, so the
            // first raw tab is the separator.
            std::size_t tab = rest.find('\t');
            if (tab == std::string::npos) {
                reply("failed " + escapeWorkerField("неверный запрос к процессу озвучки"));
                continue;
            }
            std::string err = speakChunk(speaker, *engine, unescapeWorkerField(rest.substr(0, tab)),
                                         unescapeWorkerField(rest.substr(tab + 1)));
            reply(err.empty() ? std::string("done") : "failed " + escapeWorkerField(err));
        } else if (line.rfind("set ", 0) == 0) {
            const std::string setting = unescapeWorkerField(line.substr(4));
            // Only "normalise 0" switches it off; any other value switches it on.
            if (setting.rfind("normalise ", 0) == 0)
                speaker.setNormalising(setting != "normalise 0");
        }
    }
    return 0;
}

}  // namespace vocarta::platform
