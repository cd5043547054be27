#pragma once
// The "Библиотека" tab: the library picker, the book preview and information, recoding,
// start / continue / stop, the settings buttons and the progress of a run. Only widgets;
// the main window wires them to the core.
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

namespace vocarta::window {

class LibraryTab : public QWidget {
    Q_OBJECT
  public:
    explicit LibraryTab(QWidget* parent = nullptr);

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
};

}  // namespace vocarta::window
