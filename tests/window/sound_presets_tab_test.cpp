// The parameters tab's sound presets and announcement switch: the box writes the encoder
// line, the line chooses the box, and «Подробнее» shows the line as it is.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "conversion/job_parameters.h"
#include "conversion/sound_presets.h"
#include "window/parameters_tab.h"
#include "window_test_support.h"

namespace vocarta::testing {
namespace {

TEST(SoundPresetsTab, PresetWritesTheLineAndTheLineChoosesThePreset) {
    qtApp();
    window::ParametersTab tab;
    tab.show();
    const auto& presets = conversion::soundPresets();
    ASSERT_EQ(tab.SoundPreset->count(), static_cast<int>(presets.size()) + 1);
    EXPECT_EQ(tab.SoundPreset->currentText(), QStringLiteral("Компактно"));
    EXPECT_TRUE(tab.encoderOptionsBox->isHidden()) << "the raw line waits under «Подробнее»";
    tab.SoundDetails->click();
    EXPECT_FALSE(tab.encoderOptionsBox->isHidden());
    tab.SoundDetails->click();
    EXPECT_TRUE(tab.encoderOptionsBox->isHidden());

    for (int i = 0; i < static_cast<int>(presets.size()); ++i) {
        tab.SoundPreset->setCurrentIndex(i);
        emit tab.SoundPreset->activated(i);
        conversion::JobParameters p;
        tab.readInto(p);
        EXPECT_EQ(p.encoderOptions, presets[static_cast<std::size_t>(i)].options) << i;
    }

    // A line of the user's own: «Свои параметры», and the line is shown.
    conversion::JobParameters own;
    own.encoderOptions = " -V 4 ";
    tab.showValues(own);
    EXPECT_EQ(tab.SoundPreset->currentText(), QStringLiteral("Свои параметры"));
    EXPECT_FALSE(tab.encoderOptionsBox->isHidden());
    // Typed back to a preset's line, the box follows.
    tab.encoderOptionsBox->setText(QString::fromUtf8(presets[1].options));
    EXPECT_EQ(tab.SoundPreset->currentText(), QStringLiteral("Стандартно"));
}

TEST(SoundPresetsTab, AnnouncementCheckBoxIsReadAndShown) {
    qtApp();
    window::ParametersTab tab;
    EXPECT_TRUE(tab.CheckAnnounce->isChecked());
    EXPECT_EQ(tab.CheckAnnounce->text(), QStringLiteral("Объявлять фрагменты"));
    for (const bool on : {false, true}) {
        conversion::JobParameters p;
        p.announceChunks = on;
        tab.showValues(p);
        conversion::JobParameters back;
        back.announceChunks = !on;
        tab.readInto(back);
        EXPECT_EQ(back.announceChunks, on);
    }
}

}  // namespace
}  // namespace vocarta::testing
