#pragma once
// The "Словарь" tab: the five block lists, the nine edit rows with their speak buttons, the
// add buttons, the clean-up tools, the complex check with its overlap frame, the version box,
// saving, the merge switch and the pronunciation tester. The rules live in
// dictionary/editor.h, duplicates.h and overlap_scan.h; the slots here gather widget texts,
// make the core call and show the result.
//
// Usage (the main window):
//   auto* tab = new DictionaryTab(dict, engine);
//   connect(tab, &DictionaryTab::statusMessage, window, &MainWindow::showStatus);
//   ... after every load:  tab->refreshFromDictionary();
//   ... dictionary picker: tab->setDictionaryFolder(folder);
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

#include "conversion/speech_engine.h"
#include "dictionary/dictionary.h"
#include "dictionary/editor.h"
#include "dictionary/overlap_scan.h"

namespace vocarta::window {

class BlockListModel;
class OverlapFrame;

class DictionaryTab : public QWidget {
    Q_OBJECT
  public:
    DictionaryTab(vocarta::dictionary::Dictionary& dict, vocarta::conversion::SpeechEngine* engine,
                  QWidget* parent = nullptr);
    ~DictionaryTab() override;

    bool mergeChecked() const;
    // The block lists were edited since the last load or save.
    bool hasUnsavedEdits() const { return m_dict.generation() != m_cleanGeneration; }
    // Where new.dic and saved dictionaries go: the folder set here (the main window passes
    // its dictionary picker's), else the folder of the file last loaded, else the current
    // directory.
    void setDictionaryFolder(const QString& folder);
    QString dictionaryFolder() const;

    // The timed wait of the overlap scan (the overlap frame's): returns when `seconds` have
    // passed or Wait(0) was called (the answers do). Runs the window's events meanwhile.
    void Wait(double seconds);
    // How long the scan waits for an answer (60 s; tests shorten it).
    void setAnswerWaitSeconds(double s) { m_answerWait = s; }
    bool waiting() const;

    const dictionary::Editor& editor() const { return m_editor; }

    // While a conversion runs: the speak buttons and the tester are off (a loudspeaker text
    // would join the chunk's speech), and so is the complex check (its answer wait would
    // hold up the run and its stop button).
    void setRunInProgress(bool running);

    // Widgets, by their designer names.
    QLineEdit* Filter = nullptr;                 // DictionaryFilter: text the lists must hold
    std::array<QListView*, 5> lists{};           // glitchesList .. rulesList
    std::array<QLineEdit*, 5> countBoxes{};      // glitchesCount, phrasesCount .. rulesCount
    std::array<QPushButton*, 5> addButtons{};    // addGlitchButton .. addRuleButton
    std::array<QLineEdit*, 9> rows{};            // editRow1, editRow2 .. editRow9
    std::array<QPushButton*, 9> speakButtons{};  // speakRow1 .. speakRow9
    QPushButton* applyEditsButton = nullptr;
    QLabel* versionLabel = nullptr;
    QLineEdit* versionBox = nullptr;
    QLineEdit* entryCountBox = nullptr;
    QPushButton* saveDictionaryButton = nullptr;
    QCheckBox* mergeDictionariesCheck = nullptr;
    QPushButton* removeRepeatsButton = nullptr;
    QPushButton* findDiscrepanciesButton = nullptr;
    QPushButton* complexCheckButton = nullptr;
    QGroupBox* overlapFrame = nullptr;
    QLabel* firstEntryLabel = nullptr;
    QLineEdit* firstBlockBox = nullptr;
    QLineEdit* firstEntryBox = nullptr;
    QLabel* secondEntryLabel = nullptr;
    QLineEdit* secondBlockBox = nullptr;
    QLineEdit* secondEntryBox = nullptr;
    QPushButton* deleteSecondButton = nullptr;
    QPushButton* deleteFirstButton = nullptr;
    QPushButton* saveFirstButton = nullptr;
    QPushButton* skipPairButton = nullptr;
    QPushButton* saveSecondButton = nullptr;
    QPushButton* skipBlockButton = nullptr;
    QLabel* Countdown = nullptr;       // where the check stands and how long the wait is left
    QPushButton* StopCheck = nullptr;  // leaves the complex check
    QLineEdit* testWordBox = nullptr;
    QPushButton* speakPlainButton = nullptr;
    QLineEdit* testPronunciationBox = nullptr;
    QPushButton* speakTestButton = nullptr;
    QTimer* waitTimer = nullptr;

  signals:
    void statusMessage(const QString& text);
    // The overlap frame shows a new pair and the scan waits for the answer.
    void overlapShown();
    // Text was queued to the loudspeaker; its failures (no sound server) come later through
    // the engine's takeError().
    void speechQueued();

  public slots:
    // After a load: lists, version, record counts; the edit rows no longer show positions.
    void refreshFromDictionary();

  private:
    void buildUi();
    QLayout* buildBlockLists();
    QLayout* buildEditRows();
    QLayout* buildTools();
    QWidget* buildOverlapFrame();
    void syncLists();
    void showRows();
    void showCounts();
    void applyFilter();  // the filter's text to every list, and the counts
    void setRecordCount(long long n, bool force);
    bool pullRows();
    void speak(const std::string& cp1251);
    void report(const QString& text) { emit statusMessage(text); }

    void onListClicked(int block, const QModelIndex& index);
    void onAdd(int block);
    void onWriteBack();
    void onRemoveDuplicates();
    void onFindConflicts();
    void onComplexCheck();
    void onAnswer(dictionary::OverlapAnswer a);
    void onSave();
    void onTesterEquals();
    void onTesterCheck();
    void onSpeakRow(int k);
    void onStopCheck();

    dictionary::Dictionary& m_dict;
    conversion::SpeechEngine* m_engine;
    dictionary::Editor m_editor;
    std::array<BlockListModel*, 5> m_models{};
    std::array<QSortFilterProxyModel*, 5> m_filtered{};  // what each list shows of its block
    QString m_folder;

    // The complex check in progress, if any, and the frame that shows its pairs.
    dictionary::OverlapScan* m_scan = nullptr;
    OverlapFrame* m_frame = nullptr;
    bool m_checkRunning = false;
    bool m_leaveCheck = false;  // the check was left by the user
    double m_answerWait = 60;
    qint64 m_lastCountPaint = 0;
    std::uint64_t m_cleanGeneration = 0;  // the dictionary's generation when last loaded/saved
};

}  // namespace vocarta::window
