/*
 * Turns one text into speech or a phoneme listing with a neural voice. The voice is looked up and
 * the speaker built first, then the text is normalised unless switched off. Both branches hand
 * that same spoken form to the speaker, so the phonemes printed are those of the text that would
 * be voiced.
 */
#include "neural_say.h"

#include <filesystem>

#include "command.h"
#include "conversion/normalising_engine.h"
#include "settings/default_dictionary.h"
#include "settings/reading_data.h"
#include "speech/neural_speaker.h"
#include "text/error.h"

namespace vocarta::cli {

int sayWithNeuralVoice(const Args& args, const std::string& name, const std::string& text,
                       const std::optional<std::string>& wav, std::ostream& out,
                       std::ostream& err) {
    const bool phonemesOnly = args.flag("--phonemes");
    // Past the phoneme branch a path is therefore present, which is what makes `*wav` below valid.
    if (!phonemesOnly && !wav)
        throw UsageError("нейронный голос пока говорит только в файл: укажите -o ФАЙЛ.wav");
    const std::string dir = args.value("--voices-dir").value_or(speech::defaultNeuralVoicesDir());
    speech::NeuralSpeaker speaker(
        speech::findNeuralVoice(dir, name), speech::findNeuralPython(),
        (std::filesystem::path(settings::dataDir()) / "piper" / "neural_voice.py").string());
    const std::string spoken =
        conversion::spokenText(text, !args.flag("--no-normalise"), settings::yoWords());
    if (phonemesOnly) {
        for (const auto& sentence : speaker.phonemes(spoken)) {
            for (const std::string& p : sentence) out << p;
            out << "\n";
        }
        return kExitOk;
    }
    const std::vector<short> samples = speaker.speak(spoken);
    // Only a warning: the WAV is still written and the result stays kExitOk.
    if (speaker.skippedPhonemes() > 0)
        err << "Голос «" << name << "» не знает " << speaker.skippedPhonemes()
            << " фонем(ы) текста: они пропущены\n";
    speech::writeSpeechWav(*wav, samples, speaker.voice().sampleRate);
    return kExitOk;
}

}  // namespace vocarta::cli
