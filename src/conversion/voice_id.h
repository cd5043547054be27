#pragma once
// A voice by its id, the same on every run and machine: "espeak:<eSpeak voice name>"
// ("espeak:ru", "espeak:ru+f2") or "piper:<model name>" ("piper:ru_RU-irina-medium").
// The voice list the faces show is eSpeak's Russian voices, then every neural voice
// installed in the voices folder; main() and the command line fill it
// (platform/voice_list.h), the conversion checks the chosen ids against it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vocarta::conversion {

enum class VoiceEngine { Espeak, Neural };

struct VoiceId {
    VoiceEngine engine = VoiceEngine::Espeak;
    std::string name;  // eSpeak's voice name or the model's name
    bool operator==(const VoiceId&) const = default;
};

// Parses "espeak:NAME" / "piper:NAME". Empty and sets `why` (Russian) when the text is no
// voice id.
std::optional<VoiceId> parseVoiceId(const std::string& text, std::string* why = nullptr);
std::string formatVoiceId(const VoiceId& id);

// The roles a voice can be chosen for, in the order of SpeakerSettings::voices and of the
// tag \vce=N\ (N = index + 1).
inline constexpr int kVoiceRoles = 3;  // narration, character (direct speech), author

struct VoiceEntry {
    std::string id;         // "espeak:ru", "piper:ru_RU-irina-medium"
    std::string shownName;  // UTF-8, as the lists show it
    VoiceEngine engine = VoiceEngine::Espeak;
    // Neural voices, when their files say: the recordings it was trained on and its licence.
    std::string source;
    std::string licence;
};

// The name a neural voice is shown by: «Ирина (нейросеть)» for the known Russian speakers,
// otherwise the model's name with « (нейросеть)».
std::string neuralShownName(const std::string& modelName);

// The list of voices this program offers; empty until someone fills it.
const std::vector<VoiceEntry>& knownVoices();
void setKnownVoices(std::vector<VoiceEntry> voices);

// The entry of `id` in `voices`, or null.
const VoiceEntry* findVoice(const std::vector<VoiceEntry>& voices, const std::string& id);

// The id of the 0-based voice number `number` of the list: the voice the old settings
// line «Номер голоса» names. Empty when the list has no such voice.
std::string voiceIdOfNumber(const std::vector<VoiceEntry>& voices, int number);

// Why the role voices `ids` cannot be used (Russian), or empty: an id that is malformed or
// not in `voices`. Empty ids stand for "the voice number decides" and are fine.
std::string voiceIdProblem(const std::vector<VoiceEntry>& voices,
                           const std::vector<std::string>& ids);

// True when the roles speak with more than one voice. An empty id is the voice number's
// voice, so it differs from any id but another empty one.
bool rolesDiffer(const std::vector<std::string>& ids);

// Where a face gets its voice list and downloads a neural voice (platform/voice_list.h).
class VoiceSource {
  public:
    virtual ~VoiceSource() = default;
    // eSpeak's voices, then the neural ones of `voicesDir` (empty: the default folder).
    virtual std::vector<VoiceEntry> list(const std::string& voicesDir) = 0;
    virtual std::string defaultVoicesDir() const = 0;
    // `total` is -1 while unknown.
    using Progress =
        std::function<void(const std::string& file, std::int64_t got, std::int64_t total)>;
    // Downloads the neural voice `name` into `voicesDir`; throws vocarta::Error (Russian).
    // May run on a thread of its own.
    virtual void download(const std::string& name, const std::string& voicesDir,
                          const Progress& progress) = 0;
};

}  // namespace vocarta::conversion
