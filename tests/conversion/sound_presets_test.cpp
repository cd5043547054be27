// The sound presets and the encoder option lines they stand for.
#include "conversion/sound_presets.h"

#include <gtest/gtest.h>

#include "conversion/encoder_command.h"
#include "conversion/job_parameters.h"

namespace vocarta::conversion {
namespace {

// Rows are compared by position, so this fixes the order of the presets as well as their content.
// Reordering the list fails here even if every line is still right.
TEST(SoundPresets, EachNameStandsForItsLine) {
    struct Row {
        const char* key;
        const char* name;
        std::vector<std::string> words;
    } rows[] = {
        {"compact",
         "Компактно",
         {"-b32", "-m", "m", "-h", "--scale", "3", "--lowpass", "6", "--strictly-enforce-ISO"}},
        {"standard",
         "Стандартно",
         {"-b64", "-m", "m", "--resample", "22.05", "-h", "--scale", "3",
          "--strictly-enforce-ISO"}},
        {"high", "Высокое", {"-b96", "-m", "m", "-h", "--scale", "3", "--strictly-enforce-ISO"}},
    };
    const auto& presets = soundPresets();
    // An ASSERT, because the loop indexes rows with the same i; a longer preset list would read
    // past the end of the table.
    ASSERT_EQ(presets.size(), std::size(rows));
    for (std::size_t i = 0; i < presets.size(); ++i) {
        SCOPED_TRACE(rows[i].key);
        EXPECT_STREQ(presets[i].key, rows[i].key);
        EXPECT_STREQ(presets[i].name, rows[i].name);
        EXPECT_NE(std::string(presets[i].description), "");
        EXPECT_EQ(splitEncoderOptions(presets[i].options), rows[i].words);
        // Compares addresses: both lookups must return a pointer into the list soundPresets()
        // holds, not into a copy.
        EXPECT_EQ(soundPresetByKey(rows[i].key), &presets[i]);
        EXPECT_EQ(soundPresetOfOptions(presets[i].options), &presets[i]);
        // Blanks and tabs around a line do not stop it from matching its preset.
        EXPECT_EQ(soundPresetOfOptions("  " + std::string(presets[i].options) + "\t"), &presets[i]);
    }
    // The default line is the compact preset's, byte for byte.
    EXPECT_STREQ(presets[0].options, JobParameters{}.encoderOptions.c_str());
}

TEST(SoundPresets, OtherLinesAndKeysAreNoPreset) {
    // Near misses count as no match: the third line is the standard one without --resample 22.05,
    // the fourth the compact one without --strictly-enforce-ISO.
    for (const char* line : {"", " -V 5 ", " -b64 -m m -h --scale 3 --strictly-enforce-ISO ",
                             " -b32 -m m -h --scale 3 --lowpass 6 "})
        EXPECT_EQ(soundPresetOfOptions(line), nullptr) << line;
    // Keys match exactly: another letter case, a misspelling or the shown name finds nothing.
    for (const char* key : {"", "Compact", "standart", "Стандартно"})
        EXPECT_EQ(soundPresetByKey(key), nullptr) << key;
}

}  // namespace
}  // namespace vocarta::conversion
