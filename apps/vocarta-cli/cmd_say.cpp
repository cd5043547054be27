#include <ostream>

#include "args.h"
#include "code_page_hint.h"
#include "command.h"
#include "conversion/normalising_engine.h"
#include "platform/espeak_engine.h"
#include "text/cp1251.h"
#include "text/error.h"
#include "text/line_reader.h"

namespace vocarta::cli {
namespace {

class SayCommand : public Command {
  public:
    std::string name() const override { return "say"; }
    std::string summary() const override { return "произносит текст или файл"; }
    std::string usage() const override {
        return "vocarta-cli say [--voice N] [-o ФАЙЛ.wav] [--phonemes] [--no-normalise]\n"
               "               (ТЕКСТ... | -f ФАЙЛ)\n"
               "  Произносит текст (в кодировке терминала) или текстовый файл в cp1251\n"
               "  (его строки соединяются, как при озвучке блока). Допустимы метки\n"
               "  \\pau=N\\ \\Spd=N\\ \\pit=N\\ и знак ударения «<» после ударной гласной.\n"
               "  --voice N      номер голоса из «vocarta-cli voices» (по умолчанию 1)\n"
               "  -o ФАЙЛ.wav    записать речь в файл WAV вместо громкоговорителя\n"
               "  --phonemes     не говорить, а вывести фонемы eSpeak, по фразе в строке\n"
               "  --no-normalise читать числа и сокращения как написано (без «Глава XII» →\n"
               "                 «Глава двенадцатая», «т. д.» → «так далее» и т. п.)\n"
               "  -f ФАЙЛ        взять текст из файла\n";
    }

    int run(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) override {
        Args args(argv, {"--voice", "-o", "-f"}, {"--phonemes", "--no-normalise"});
        const bool hasFile = args.has("-f");
        if (hasFile && !args.positional().empty())
            throw UsageError("укажите либо текст, либо файл (-f), но не то и другое");
        if (!hasFile && args.positional().empty())
            throw UsageError("укажите текст или файл (-f ФАЙЛ)");

        std::string text;  // cp1251
        if (hasFile) {
            text::LineReader reader(*args.value("-f"));
            if (std::string w = codePageWarning(*args.value("-f")); !w.empty()) err << w << "\n";
            std::string line;
            while (reader.next(line)) text += line;  // the voicing joins lines with nothing
        } else {
            std::string utf8;
            for (const std::string& p : args.positional()) {
                if (!utf8.empty()) utf8 += ' ';
                utf8 += p;
            }
            text = text::utf8ToCp1251Strict(utf8, "текст");
        }

        platform::EspeakEngine espeak;
        conversion::NormalisingEngine engine(espeak);
        engine.setNormalising(!args.flag("--no-normalise"));
        engine.initialise();
        const int voice = args.intValue("--voice", 1, 1, engine.engineCount());
        engine.selectEngine(voice);

        if (args.flag("--phonemes")) {
            for (const std::string& clause : espeak.phonemes(engine.spokenText(text)))
                out << clause << "\n";
            return kExitOk;
        }
        if (auto wav = args.value("-o"))
            engine.setOutputFile(*wav);
        else
            engine.setOutputToSpeaker();
        engine.speak(text);
        espeak.waitUntilDone();
        if (std::string error = engine.takeError(); !error.empty()) throw Error(error);
        return kExitOk;
    }
};

}  // namespace

std::unique_ptr<Command> makeSayCommand() {
    return std::make_unique<SayCommand>();
}

}  // namespace vocarta::cli
