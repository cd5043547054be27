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

#include "library/book_info.h"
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

    // A book was chosen: its preview, its file's size and its sounding time in words (the
    // exact figures in the tooltips), and nothing left of the book before it or of the last
    // run (code page buttons, the recoding offer, the run's summary). The bars and the chunk
    // number start again only when `idle` (no run under way).
    void showBook(const library::BookInfo& info, bool idle);
    // Nothing chosen: the same, without a book.
    void clearBook(bool idle);
    // Text2: "15 КБ", the bytes in its tooltip.
    void showFileSize(std::uint64_t bytes);
    // Command20 offers writing the recoded copy under `caption`; an empty caption takes the
    // offer back (a book that needs no recoding).
    void offerRecoding(const QString& caption);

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
    QLabel* ProgressLabel1;  // what each bar counts
    QLabel* ProgressLabel2;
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
