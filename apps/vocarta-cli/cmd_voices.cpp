/*
 * Lists the voices that can be used, or with --download fetches one neural voice into the voices
 * folder. run() reads the options and takes one of the two paths; both work out the folder the
 * same way, from --voices-dir or else the default. The listing goes to standard output, while
 * download progress goes to standard error, so only the closing line of a download is ordinary
 * output.
 */
#include <cstdio>
#include <filesystem>
#include <ostream>

#include "args.h"
#include "command.h"
#include "speech/neural_speaker.h"
#include "speech/voice_download.h"
#include "speech/voice_list.h"
#include "speech/worker_speech_engine.h"
#include "text/human_units.h"

namespace vocarta::cli {
namespace {

class VoicesCommand : public Command {
  public:
    std::string name() const override { return "voices"; }
    std::string summary() const override { return "список голосов"; }
    std::string usage() const override {
        return "vocarta-cli voices [--voices-dir ПАПКА] [--download ИМЯ]\n"
               "  Показывает голоса: пронумерованные голоса синтезатора eSpeak NG, затем\n"
               "  нейросетевые голоса из папки голосов, у каждого его id. Номер или id\n"
               "  годится для «say --voice» и «convert --voice» (espeak:ИМЯ, piper:ИМЯ).\n"
               "  --download ИМЯ      скачать нейросетевой голос ИМЯ (например\n"
               "                      ru_RU-irina-medium, en_US-ljspeech-medium)\n"
               "  --voices-dir ПАПКА  папка голосов (по умолчанию\n"
               "                      ~/.local/share/vocarta/voices)\n";
    }
    int run(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) override {
        Args args(argv, {"--download", "--voices-dir"}, {});
        if (!args.positional().empty())
            throw UsageError("команда «voices» не принимает аргументов, кроме ключей");
        // A download returns here, before a speech engine is created, which only the listing
        // needs.
        if (auto name = args.value("--download")) return download(args, *name, out, err);
        const std::string dir =
            args.value("--voices-dir").value_or(speech::defaultNeuralVoicesDir());
        speech::WorkerSpeechEngine engine;
        // Only eSpeak voices are counted; neural ones are printed without a number and are chosen
        // by id.
        int number = 0;
        bool neuralTitle = false;
        for (const conversion::VoiceEntry& v : speech::listVoices(engine, dir)) {
            if (v.engine == conversion::VoiceEngine::Espeak) {
                out << ++number << ". " << v.shownName << " — " << v.id << "\n";
                continue;
            }
            // The heading comes once, before the first neural voice. This relies on listVoices
            // giving the eSpeak voices first, as a later one would land under this heading.
            if (!neuralTitle) out << "Нейросетевые голоса (папка " << dir << "):\n";
            neuralTitle = true;
            out << "   " << v.shownName << " — " << v.id;
            if (!v.source.empty()) out << "; записи: " << v.source;
            if (!v.licence.empty()) out << "; лицензия: " << v.licence;
            out << "\n";
        }
        // The flag is still false only if the loop met no neural voice, so it also serves as the
        // test for an empty folder.
        if (!neuralTitle)
            out << "Нейросетевых голосов в папке " << dir
                << " нет; русский голос скачивается командой\n"
                   "  vocarta-cli voices --download ru_RU-irina-medium\n";
        return kExitOk;
    }

  private:
    // Progress lines: one per tenth of a file of known size, else one per 5 MB.
    static int download(const Args& args, const std::string& name, std::ostream& out,
                        std::ostream& err) {
        const std::string dir =
            args.value("--voices-dir").value_or(speech::defaultNeuralVoicesDir());
        std::string shownFile;
        // No real step is -1, so the first report of each file is printed even at step 0.
        std::int64_t shownStep = -1;
        speech::downloadNeuralVoice(
            name, dir, speech::neuralVoicesBaseUrl(),
            [&](const std::string& file, std::int64_t got, std::int64_t total) {
                if (file != shownFile) {
                    shownFile = file;
                    shownStep = -1;
                }
                // Multiplying first keeps the tenths in integer division: 15000000 of 60000000
                // bytes gives 2, printed as 20 %. With an unknown total, 12000000 bytes also gives
                // 2, counted in whole 5 MB.
                const std::int64_t step = total > 0 ? got * 10 / total : got / 5000000;
                // With neither a size nor any bytes yet there is nothing to show; a known size
                // does get its 0 % line.
                if (step == shownStep || (got == 0 && total <= 0)) return;
                shownStep = step;
                err << "Скачиваю " << file << ": "
                    << text::sizeInUnits(static_cast<std::uint64_t>(got), ",");
                if (total > 0)
                    err << " из " << text::sizeInUnits(static_cast<std::uint64_t>(total), ",")
                        << " (" << step * 10 << " %)";
                err << "\n";
            });
        std::error_code ec;
        // The error_code overload doesn't throw but returns the largest value of its type on
        // failure, so 0 is printed in that case instead.
        const auto size =
            std::filesystem::file_size(std::filesystem::path(dir) / (name + ".onnx"), ec);
        out << "Голос " << name << " скачан в " << dir << " ("
            << text::sizeInUnits(ec ? 0 : size, ",") << ")\n";
        return kExitOk;
    }
};

}  // namespace

std::unique_ptr<Command> makeVoicesCommand() {
    return std::make_unique<VoicesCommand>();
}

}  // namespace vocarta::cli
