#pragma once
// Sound presets: encoder option lines with names a listener understands. The option line
// stays the user's (the settings hold it as typed); a preset only writes it, and a line that
// is exactly a preset's reads back as that preset.
#include <string>
#include <vector>

namespace vocarta::conversion {

struct SoundPreset {
    const char* key;          // on the command line: --quality compact
    const char* name;         // shown: «Компактно»
    const char* description;  // shown beside the name (Russian)
    const char* options;      // the encoder options it stands for
};

// Compact (the default line), standard and high, in that order.
const std::vector<SoundPreset>& soundPresets();

// The preset with this key; null when there is none.
const SoundPreset* soundPresetByKey(const std::string& key);

// The preset whose line `options` is, blanks at either end aside; null for the user's own.
const SoundPreset* soundPresetOfOptions(const std::string& options);

}  // namespace vocarta::conversion
