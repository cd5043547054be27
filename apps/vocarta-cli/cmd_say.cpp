/*
 * Speaks a short text or one text file, records it as WAV, or prints its phonemes. The text is
 * first brought to cp1251, from a file, standard input or the arguments; only typed arguments go
 * through the dictionaries. The voice name then splits the path: a neural voice is handed to
 * sayWithNeuralVoice and run ends there, any other goes to eSpeak through a normalising engine.
 * Standard input and a WAV for standard output both pass through temporary files, and the WAV is
 * copied out only after the speech has succeeded.
 */
#include <cstdio>
#include <optional>
#include <ostream>
#include <unordered_set>

#include "args.h"
#include "code_page_hint.h"
#include "command.h"
#include "conversion/normalising_engine.h"
#include "conversion/speech_marks.h"
#include "conversion/voice_id.h"
#include "conversion/voicing.h"
#include "dictionary/dictionary.h"
#include "dictionary_files.h"
#include "library/code_page.h"
#include "neural_say.h"
#include "settings/default_dictionary.h"
#include "settings/reading_data.h"
#include "speech/worker_speech_engine.h"
#include "standard_streams.h"
#include "text/cp1251.h"
#include "text/error.h"
#include "text/input_file.h"
#include "text/line_reader.h"

namespace vocarta::cli {
namespace {

// The typed text as the preparation leaves a book line (a space before each mark, single
// spaces, and here one at either end so the first and last words count as whole words),
// then the dictionaries.
void applyDictionaries(const Args& args, std::string& text, std::ostream& err) {
    // The text stays exactly as typed in this case, without the added spaces either.
    if (args.flag("--no-dict")) {
        if (args.has("--dict")) throw UsageError("--no-dict: нельзя вместе с --dict");
        return;
    }
    // Dictionaries named with --dict replace the default one; it is not added to them. With none
    // named and no default, the text is also left as it is.
    std::vector<std::string> paths = args.values("--dict");
    if (paths.empty()) {
        std::string def = settings::defaultDictionaryPath();
        if (def.empty()) return;
        paths.push_back(def);
    }
    // The line is never empty from here on, so back() is valid throughout. "Да, нет" becomes " Да
    // , нет ": the comma gets a space before it, and a second space in a row is dropped.
    std::string line = " ";
    for (char c : text) {
        const bool mark = c == ',' || c == '.' || c == '!' || c == '?' || c == ':' || c == ';';
        if (mark && line.back() != ' ') line += ' ';
        if (!(c == ' ' && line.back() == ' ')) line += c;
    }
    if (line.back() != ' ') line += ' ';
    dictionary::Dictionary d;
    if (paths.size() == 1 && paths[0] == settings::defaultDictionaryPath()) {
        // The default holds whole-word rules and a few hundred word combinations at its
        // top: those combinations and the rules for the words of the text are all it can
        // apply, and a sentence answers without building the whole dictionary.
        std::unordered_set<std::string> words;
        std::string w;
        // A word is stored when the space after it is met, so the last word counts only because
        // the line ends in a space. " Да , нет " gives "да", "," and "нет". The folding must match
        // that of the rule keys below, or no key would be found.
        for (char c : line) {
            if (c != ' ') {
                w += text::fold(c);
            } else if (!w.empty()) {
                words.insert(w);
                w.clear();
            }
        }
        std::vector<std::string> rules;
        text::LineReader in(paths[0]);
        // Lines without "=" are skipped. A rule is kept if its left side has a space or an
        // asterisk, or if the whole left side, folded, is one of the words: with "дом" as the key
        // it is kept only for a text with that word. The rules keep their order from the file.
        for (std::string l; in.next(l);)
            if (std::size_t eq = l.find('=');
                eq != std::string::npos &&
                (l.find_first_of(" *") < eq || words.count(text::foldCase(l.substr(0, eq)))))
                rules.push_back(l);
        // The path is passed along although the lines are already read, so the dictionary still
        // knows which file they came from.
        d.loadLines(rules, false, paths[0]);
    } else {
        loadNamedDictionaries(d, paths, settings::loadDictionaryFile);
    }
    // A rule that would grow the text past its bound is left out, and said so.
    if (const auto stop = d.applyDictionary(line)) err << d.growthMessage(*stop) << "\n";
    // The spaces added at both ends stay in the text that is spoken.
    text = line;
}

class SayCommand : public Command {
  public:
    std::string name() const override { return "say"; }
    std::string summary() const override { return "произносит текст или файл"; }
    std::string usage() const override {
        return "vocarta-cli say [--voice N | --voice piper:ИМЯ [--voices-dir ПАПКА]] [-o "
               "ФАЙЛ.wav]\n"
               "                [--phonemes] [--dict СЛОВАРЬ]... [--no-dict]\n"
               "                [--no-normalise] (ТЕКСТ... | -f ФАЙЛ)\n"
               "  Произносит текст (в кодировке терминала) или текстовый файл в cp1251\n"
               "  (его строки соединяются, как при озвучке блока). Допустимы метки\n"
               "  \\pau=N\\ \\Spd=N\\ \\pit=N\\ и знак ударения «<» после ударной гласной.\n"
               "  --voice N      номер голоса из «vocarta-cli voices» (по умолчанию 1)\n"
               "  --voice espeak:ИМЯ  голос eSpeak NG по его id из того же списка\n"
               "  --voice piper:ИМЯ  нейронный голос ИМЯ (файлы ИМЯ.onnx и ИМЯ.onnx.json);\n"
               "                 пока только в файл (-o), метки \\Spd и \\pit не действуют\n"
               "  --voices-dir ПАПКА  где лежат нейронные голоса (по умолчанию\n"
               "                 ~/.local/share/vocarta/voices)\n"
               "  -o ФАЙЛ.wav    записать речь в файл WAV вместо громкоговорителя\n"
               "                 («-o -» — WAV в стандартный вывод)\n"
               "  --phonemes     не говорить, а вывести фонемы eSpeak, по фразе в строке\n"
               "  -f ФАЙЛ        взять текст из файла («-f -» — со стандартного ввода)\n"
               "  --dict ФАЙЛ    словарь для ТЕКСТА (можно несколько; без --dict — словарь\n"
               "                 ударений по умолчанию); файл -f — уже готовый фрагмент\n"
               "  --no-dict      ТЕКСТ без словаря\n"
               "  --no-normalise читать числа и сокращения как написано (без «Глава XII» →\n"
               "                 «Глава двенадцатая», «т. д.» → «так далее» и т. п.)\n";
    }

    int run(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) override {
        Args args(argv, {"--voice", "-o", "-f", "--dict", "--voices-dir"},
                  {"--phonemes", "--no-dict", "--no-normalise"});
        // Exactly one source of text is required, and both wrong cases are refused before anything
        // is read.
        const bool hasFile = args.has("-f");
        if (hasFile && !args.positional().empty())
            throw UsageError("укажите либо текст, либо файл (-f), но не то и другое");
        if (!hasFile && args.positional().empty())
            throw UsageError("укажите текст или файл (-f ФАЙЛ)");

        std::string text;  // cp1251
        // Declared here and not in the branches that fill them, because both files are needed
        // later: input while the text is read, wavOut until it is copied out at the end. Whether
        // they are set also tells later steps that a standard stream is in use.
        std::optional<TemporaryFile> input, wavOut;
        if (hasFile) {
            std::string path = *args.value("-f");
            if (isStandardStream(path)) {
                input.emplace("0001.txt");
                // The copy is bounded by the input limit, so an endless stream cannot fill the
                // disk.
                saveStandardInput(*input, text::kMaxInputBytes);
                path = input->path();
            }
            text = conversion::Voicing::readChunkText(path);  // as the voicing reads a chunk
            // A named file has a warning of its own. For standard input the path is that of the
            // temporary file, which would mean nothing to the user, so the messages below speak of
            // the stream instead. All of them are warnings, and the text is still spoken.
            if (!input) {
                if (std::string w = codePageWarning(path); !w.empty()) err << w << "\n";
            } else if (library::fileLooksBinary(path)) {
                err << "Внимание: стандартный ввод по большей части не текст (похоже на "
                       "картинку, архив или программу); озвучен будет шум\n";
            } else if (const auto code = library::hintedCodePage(path)) {
                err << "Внимание: текст со стандартного ввода, вероятно, в кодировке "
                    << library::codePageName(*code)
                    << ", а не Windows-1251, и будет прочитан неверно\n";
            }
        } else {
            std::string utf8;
            // Words given as separate arguments are joined by single spaces, so Добрый день
            // without quotes reads the same as "Добрый день".
            for (const std::string& p : args.positional()) {
                if (!utf8.empty()) utf8 += ' ';
                utf8 += p;
            }
            // Dictionaries and engines work on cp1251, so the conversion has to come before
            // applyDictionaries. The strict form is used, so that typed text is not changed
            // silently.
            text = text::utf8ToCp1251Strict(utf8, "текст");
            applyDictionaries(args, text, err);
        }

        const std::string voiceName = args.value("--voice").value_or("");
        std::string notAVoice;
        const auto voiceId = conversion::parseVoiceId(voiceName, &notAVoice);
        // A colon marks a voice given by name, and such a name must parse. A value without one,
        // such as "3", or no value at all goes on and is read as a number further down.
        if (!voiceId && voiceName.find(':') != std::string::npos) throw Error(notAVoice);
        if (voiceId && voiceId->engine == conversion::VoiceEngine::Neural) {
            std::optional<std::string> wav = args.value("-o");
            if (wav && isStandardStream(*wav)) {
                wavOut.emplace("say.wav");
                // The neural side gets an ordinary file path and need not know about standard
                // output. The copy below is made only for a successful exit code, so a failed run
                // puts no partial WAV there.
                wav = wavOut->path();
            }
            const int code = sayWithNeuralVoice(args, voiceId->name, text, wav, out, err);
            if (code == kExitOk && wavOut) copyFileTo(wavOut->path(), out);
            return code;
        }
        // Reached only for eSpeak voices, since the neural branch has returned by now.
        if (args.has("--voices-dir"))
            throw UsageError("--voices-dir: только для нейронного голоса (--voice piper:ИМЯ)");

        // Spoken by a speaking process of its own: this one runs no eSpeak.
        speech::WorkerSpeechEngine espeak;
        // Wraps espeak, which is declared first and therefore destroyed last. Text and output
        // settings go through the wrapper; voice names, phonemes and the wait are asked of espeak
        // directly.
        conversion::NormalisingEngine engine(espeak);
        engine.setNormalising(!args.flag("--no-normalise"));
        engine.setYoWords(settings::yoWords());
        engine.initialise();
        // Voices are numbered from 1, so 0 can stand for "not found" in the search below, which
        // ends at the first voice of that name.
        int voice = 0;
        if (voiceName.find(':') != std::string::npos) {
            std::string why;
            auto id = conversion::parseVoiceId(voiceName, &why);
            if (!id) throw UsageError("--voice: " + why);
            for (int n = 1; n <= engine.engineCount() && voice == 0; ++n)
                if (espeak.voiceName(n) == id->name) voice = n;
            if (voice == 0)
                throw UsageError("--voice: голоса «" + voiceName +
                                 "» нет в списке голосов eSpeak NG (vocarta-cli voices)");
        } else {
            // The upper bound is the number of voices the engine reports, so this must come after
            // initialise.
            voice = args.intValue("--voice", 1, 1, engine.engineCount());
        }
        engine.selectEngine(voice);

        // Uses the text as the engine would speak it, so numbers and abbreviations show up the way
        // they are read aloud. It returns before an output is chosen: nothing is spoken and -o has
        // no effect.
        if (args.flag("--phonemes")) {
            for (const std::string& clause : espeak.phonemes(engine.spokenText(text)))
                out << clause << "\n";
            return kExitOk;
        }
        if (auto wav = args.value("-o")) {
            // The output has to be set before speak. For "-" the engine writes to a temporary
            // file, as a WAV is copied to the stream only when it is finished.
            if (isStandardStream(*wav)) wavOut.emplace("say.wav");
            engine.setOutputFile(wavOut ? wavOut->path() : *wav);
        } else {
            engine.setOutputToSpeaker();
        }
        engine.speak(text);
        // The steps below remove the marks file, ask for the error and read the WAV, and all of
        // them need the speech to be over.
        espeak.waitUntilDone();
        // The engine's word marks are for the chapters of a book, not for this file.
        if (auto wav = args.value("-o"))
            std::remove(conversion::speechMarksPathFor(wavOut ? wavOut->path() : *wav).c_str());
        // Asked for before the copy, so a failed recording is reported and does not reach standard
        // output.
        if (std::string error = engine.takeError(); !error.empty()) throw Error(error);
        if (wavOut) copyFileTo(wavOut->path(), out);
        return kExitOk;
    }
};

}  // namespace

std::unique_ptr<Command> makeSayCommand() {
    return std::make_unique<SayCommand>();
}

}  // namespace vocarta::cli
