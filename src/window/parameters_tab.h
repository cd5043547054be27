#pragma once
// The "Параметры" tab: check boxes, the engine list, the paragraph pause, the chunk size, the
// speed and pitch sliders of the three voices, the test phrase button, the encoder options
// and the number of encoder processes. Widgets, and the job parameters they hold.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QWidget>

#include "conversion/job_parameters.h"

namespace vocarta::window {

class ParametersTab : public QWidget {
    Q_OBJECT
  public:
    explicit ParametersTab(QWidget* parent = nullptr);

    // The tab's part of the job parameters: options, chunk minutes, speeds, pitches, pause,
    // the six check boxes and the encoder count. The other fields of `p` stay.
    void readInto(conversion::JobParameters& p) const;
    void showValues(const conversion::JobParameters& p);

    QCheckBox* trimTailsCheck;
    QCheckBox* minimiseCheck;
    QCheckBox* shutDownCheck;
    QCheckBox* deleteWavCheck;
    QCheckBox* deleteTxtCheck;
    QCheckBox* CheckNormalise;  // numbers and abbreviations spoken as a reader says them
    QGroupBox* voiceFrame;
    QListWidget* lstEngine;
    QGroupBox* textToolsFrame;
    QGroupBox* pauseGroup;  // designer name "паузы"
    QSlider* pauseSlider;
    QLabel* chunkSizeLabel;
    QSlider* chunkMinutesSlider;
    QCheckBox* singleFileCheck;
    QGroupBox* dialogueFrame;
    QGroupBox* speedFrame;
    QSlider* narrationSpeedSlider;
    QSlider* speechSpeedSlider;
    QSlider* authorSpeedSlider;
    QGroupBox* pitchFrame;
    QSlider* narrationPitchSlider;
    QSlider* speechPitchSlider;
    QSlider* authorPitchSlider;
    QLabel* narrationLabel;
    QLabel* speechLabel;
    QLabel* authorLabel;
    QPushButton* listenButton;
    QGroupBox* encoderOptionsFrame;
    QLineEdit* encoderOptionsBox;
    QLabel* JobsLabel;
    QSpinBox* Jobs;  // encoder processes at once

    // Sound and announcement: what the listener hears besides the book.
    QCheckBox* CheckAnnounce;  // "блок N" / "конец блока N" in every chunk
    QCheckBox* CheckM4b;       // one M4B file with chapters once the book is voiced
    // The sound as words: the presets, and «Свои параметры» for a line of the user's own.
    // «Подробнее» shows the encoder option line (encoderOptionsBox) under them, in
    // encoderOptionsFrame.
    QLabel* SoundLabel;
    QComboBox* SoundPreset;
    QPushButton* SoundDetails;

  private:
    void showSoundPreset();  // the box follows the option line
};

}  // namespace vocarta::window
