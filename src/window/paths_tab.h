#pragma once
// The "Пути" tab: the working-folder, encoder and dictionary pickers, the settings buttons,
// the version label and the picture; and the settings' part these pickers hold.
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include "settings/settings_file.h"

namespace vocarta::window {

class Picker;

class PathsTab : public QWidget {
    Q_OBJECT
  public:
    explicit PathsTab(QWidget* parent = nullptr);

    Picker* workPicker() const { return m_work; }
    Picker* encoderPicker() const { return m_encoder; }
    Picker* dictionaryPicker() const { return m_dictionary; }

    // The tab's part of the settings: working drive and folder, encoder drive, folder and
    // file (the job's encoder path with them), dictionary drive, folder and file.
    void readInto(settings::Settings& s) const;
    // Puts them into the pickers, drive first, then folder, then file, each step re-pointing
    // the lists below it as a user's choice would.
    void showValues(const settings::Settings& s);

    QGroupBox* workFolderFrame;
    QComboBox* workDriveBox;
    QListWidget* workFolderList;
    QGroupBox* presetsFrame;
    QPushButton* loadPresetsButton;
    QPushButton* savePresetsButton;
    QGroupBox* encoderFrame;
    QComboBox* encoderDriveBox;
    QListWidget* encoderFolderList;
    QListWidget* encoderFileList;
    QLabel* EncoderFound;  // with nothing picked: the lame a run will use
    QGroupBox* dictionaryFrame;
    QComboBox* dictionaryDriveBox;
    QListWidget* dictionaryFolderList;
    QListWidget* dictionaryFileList;
    QLabel* pictureLabel;
    QFrame* pictureFrame;
    QLabel* pictureImage;

  private:
    Picker* m_work;
    Picker* m_encoder;
    Picker* m_dictionary;
};

}  // namespace vocarta::window
