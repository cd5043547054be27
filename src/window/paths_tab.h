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

    QGroupBox* Frame3;
    QComboBox* Drive2;
    QListWidget* Dir2;
    QGroupBox* Frame8;
    QPushButton* Command3;
    QPushButton* Command2;
    QGroupBox* Frame5;
    QComboBox* Drive4;
    QListWidget* Dir4;
    QListWidget* File4;
    QLabel* EncoderFound;  // with nothing picked: the lame a run will use
    QGroupBox* Frame6;
    QComboBox* Drive5;
    QListWidget* Dir5;
    QListWidget* File5;
    QLabel* Label1;
    QFrame* Picture1;
    QLabel* Image1;

  private:
    Picker* m_work;
    Picker* m_encoder;
    Picker* m_dictionary;
};

}  // namespace vocarta::window
