/*
 * Builds the list of voices by asking the engine for its own and scanning a folder for downloaded
 * ones. A folder voice must have both its files, a name that parses as a voice id and settings
 * that load; then it becomes an entry, and gaps in its licence and source are filled from the
 * model card. The two lists are joined in listVoices, which serves both registerVoices and
 * InstalledVoices. An empty folder name stands for the default folder there, but not in
 * installedNeuralVoices itself.
 */
#include "speech/voice_list.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "speech/espeak_voice_names.h"
#include "speech/neural_speaker.h"
#include "speech/voice_config.h"
#include "speech/voice_download.h"
#include "text/error.h"

namespace fs = std::filesystem;

namespace vocarta::speech {
namespace {

// A larger card is not read at all, which bounds the work spent on one voice.
constexpr std::uintmax_t kMaxCardBytes = 256 * 1024;

// Strips blanks and carriage returns at both ends and list stars at the start only: "* License:
// CC0\r" becomes "License: CC0".
std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r*");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// "* License: CC0" / "* URL: https://..." lines of a model card.
void readModelCard(const fs::path& card, conversion::VoiceEntry& v) {
    std::error_code ec;
    // file_size returns the largest possible value when it fails, so a size that cannot be had
    // also counts as too big.
    if (!fs::is_regular_file(card, ec) || fs::file_size(card, ec) > kMaxCardBytes) return;
    std::ifstream in(card);
    std::string line;
    while (std::getline(in, line)) {
        const std::string t = trimmed(line);
        // Gives the text after `key`, or nothing when the line does not start with exactly that
        // key. A bare "License:" gives an empty string too, so a later line can still fill the
        // field.
        auto valueAfter = [&](const char* key) -> std::string {
            const std::string k = key;
            if (t.size() <= k.size() || t.compare(0, k.size(), k) != 0) return {};
            return trimmed(t.substr(k.size()));
        };
        // A field already set is kept: the settings file wins over the card, and an earlier line
        // over a later one.
        if (std::string l = valueAfter("License:"); !l.empty() && v.licence.empty()) v.licence = l;
        if (std::string u = valueAfter("URL:"); !u.empty() && v.source.empty()) v.source = u;
    }
}

}  // namespace

std::vector<conversion::VoiceEntry> espeakVoiceEntries(const EspeakVoiceNames& engine) {
    std::vector<conversion::VoiceEntry> out;
    for (int n = 1; n <= engine.engineCount(); ++n) {
        conversion::VoiceEntry v;
        v.id = conversion::formatVoiceId({conversion::VoiceEngine::Espeak, engine.voiceName(n)});
        v.shownName = engine.engineName(n);
        v.engine = conversion::VoiceEngine::Espeak;
        out.push_back(std::move(v));
    }
    return out;
}

std::vector<conversion::VoiceEntry> installedNeuralVoices(const std::string& voicesDir) {
    std::vector<conversion::VoiceEntry> out;
    std::error_code ec;
    if (!fs::is_directory(voicesDir, ec)) return out;
    std::vector<std::string> names;
    // An error while reading the folder ends the scan without a throw, and the names found so far
    // are kept.
    for (fs::directory_iterator it(voicesDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        const std::string suffix = ".onnx";
        // The <= also drops a file called just ".onnx", whose voice name would be empty.
        if (file.size() <= suffix.size() ||
            file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string name = file.substr(0, file.size() - suffix.size());
        std::error_code fileEc;
        if (!fs::is_regular_file(it->path(), fileEc) ||
            !fs::is_regular_file(fs::path(voicesDir) / (file + ".json"), fileEc))
            continue;
        if (!conversion::parseVoiceId("piper:" + name)) continue;
        names.push_back(name);
    }
    // A directory is read in no fixed order; sorting keeps the list the same from run to run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        conversion::VoiceEntry v;
        try {
            const speech::VoiceConfig c =
                speech::loadVoiceConfig((fs::path(voicesDir) / (name + ".onnx.json")).string());
            v.licence = c.licence;
            v.source = c.dataset;
        } catch (const Error&) {
            continue;  // not a voice this program can speak with
        }
        v.id = conversion::formatVoiceId({conversion::VoiceEngine::Neural, name});
        v.shownName = conversion::neuralShownName(name);
        v.engine = conversion::VoiceEngine::Neural;
        readModelCard(fs::path(voicesDir) / (name + ".MODEL_CARD"), v);
        out.push_back(std::move(v));
    }
    return out;
}

std::vector<conversion::VoiceEntry> listVoices(const EspeakVoiceNames& engine,
                                               const std::string& voicesDir) {
    std::vector<conversion::VoiceEntry> all = espeakVoiceEntries(engine);
    std::vector<conversion::VoiceEntry> neural =
        installedNeuralVoices(voicesDir.empty() ? defaultNeuralVoicesDir() : voicesDir);
    all.insert(all.end(), neural.begin(), neural.end());
    return all;
}

const std::vector<conversion::VoiceEntry>& registerVoices(const EspeakVoiceNames& engine,
                                                          const std::string& voicesDir) {
    conversion::setKnownVoices(listVoices(engine, voicesDir));
    return conversion::knownVoices();
}

std::vector<conversion::VoiceEntry> InstalledVoices::list(const std::string& voicesDir) {
    return listVoices(m_engine, voicesDir);
}

std::string InstalledVoices::defaultVoicesDir() const {
    return defaultNeuralVoicesDir();
}

void InstalledVoices::download(const std::string& name, const std::string& voicesDir,
                               const Progress& progress) {
    downloadNeuralVoice(name, voicesDir.empty() ? defaultNeuralVoicesDir() : voicesDir,
                        neuralVoicesBaseUrl(), progress);
}

}  // namespace vocarta::speech
