#pragma once
// The "Библиотека" tab: the library picker, the book preview and information, recoding,
// start / continue / stop, the settings buttons and the progress of a run; and the settings'
// part the library picker holds. The main window wires the buttons to the core.
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include "settings/settings_file.h"

namespace vocarta::window {

class Picker;

class LibraryTab : public QWidget {
    Q_OBJECT
  public:
    explicit LibraryTab(QWidget* parent = nullptr);

    Picker* libraryPicker() const { return m_picker; }

    // The tab's part of the settings: the library drive and folder, and the book selected
    // in the file list (the job's book path, its title following it, so the two can never
    // belong to different books). No book selected leaves the job's book as it was.
    void readInto(settings::Settings& s) const;
    // Puts the drive (when named) and the folder into the picker.
    void showValues(const settings::Settings& s);

    QGroupBox* Frame1;
    QComboBox* Drive1;
    QListWidget* Dir1;
    QListWidget* File1;
    QListWidget* List1;
    QLabel* Label5;
    QLineEdit* Text2;
    QGroupBox* Frame16;
    QLineEdit* Text4;
    QLabel* Label11;
    QGroupBox* Frame12;
    QPushButton* Command7;
    QLabel* Label9;
    QPushButton* Command11;
    QPushButton* Command18;
    QPushButton* Command19;
    QPushButton* Command20;
    QPushButton* cmdOpenFolder;  // after a run: the book folder in the file manager
    QGroupBox* Frame15;
    QPushButton* Command1;
    QGroupBox* Frame4;
    QPushButton* Command21;
    QPushButton* Command10;
    QPushButton* cmdStopRun;  // during a run: stop it and keep the window
    QGroupBox* Frame11;
    QPushButton* Command6;
    QPushButton* Command4;
    QProgressBar* ProgressBar1;
    QProgressBar* ProgressBar2;
    QLabel* Label3;
    QLineEdit* Text17;
    QPlainTextEdit* Text18;
    // The end of a run: what was made and where. A row, so buttons can stand beside the text.
    QWidget* RunSummary;
    QLabel* RunSummaryText;
    QHBoxLayout* RunSummaryRow;
    // An unfinished run the resume file holds, offered to be continued.
    QWidget* ResumeOffer;
    QLabel* ResumeOfferText;
    QPushButton* cmdResumeOffer;
    QPushButton* cmdResumeOfferDismiss;

  private:
    Picker* m_picker;
};

}  // namespace vocarta::window
