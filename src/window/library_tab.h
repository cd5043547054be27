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
    // fileSizeBox: "15 КБ", the bytes in its tooltip.
    void showFileSize(std::uint64_t bytes);
    // recodeButton offers writing the recoded copy under `caption`; an empty caption takes the
    // offer back (a book that needs no recoding).
    void offerRecoding(const QString& caption);

    QGroupBox* bookSourceFrame;
    QComboBox* bookDriveBox;
    QListWidget* bookFolderList;
    QListWidget* bookFileList;
    QListWidget* bookPreview;
    QLabel* fileSizeLabel;
    QLineEdit* fileSizeBox;
    QGroupBox* listeningTimeFrame;
    QLineEdit* listeningTimeBox;
    QLabel* listeningTimeUnits;
    QGroupBox* bookToolsFrame;
    QPushButton* deleteBookButton;
    QLabel* codePageHint;
    QPushButton* dosButton;
    QPushButton* koiButton;
    QPushButton* isoButton;
    QPushButton* recodeButton;
    QPushButton* cmdOpenFolder;  // after a run: the book folder in the file manager
    QGroupBox* startFrame;
    QPushButton* startButton;
    QGroupBox* sessionFrame;
    QPushButton* continueButton;
    QPushButton* finishButton;
    QPushButton* cmdStopRun;  // during a run: stop it and keep the window
    QGroupBox* settingsFrame;
    QPushButton* saveSettingsButton;
    QPushButton* loadSettingsButton;
    QProgressBar* bookProgressBar;
    QProgressBar* chunkProgressBar;
    QLabel* bookProgressLabel;  // what each bar counts
    QLabel* chunkProgressLabel;
    QLabel* currentChunkLabel;
    QLineEdit* currentChunkBox;
    QPlainTextEdit* statusBox;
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
