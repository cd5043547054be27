#pragma once
// MainWindow: the program's one window, "Vocarta", with its four tabs. Each slot gathers the
// values of the widgets, makes one core call and shows the result; the conversion reports
// through a ConversionObserver made of the window's widgets. A run itself (start, continue,
// stop, close) is a RunController's; the window wires its buttons to it.
//
// Usage (apps/vocarta/main.cpp):
//   MainWindow w({&engine, &runner, &shutdown});
//   QObject::connect(&w, &MainWindow::quitRequested, &app, &QApplication::quit);
//   w.show();
// The window never quits the application itself: the stop button asks for it through
// quitRequested(), so tests can drive a stop without ending the test program.
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "conversion/clock.h"
#include "conversion/conversion_observer.h"
#include "conversion/job_parameters.h"
#include "conversion/normalising_engine.h"
#include "conversion/process_runner.h"
#include "conversion/speech_engine.h"
#include "conversion/speech_pool.h"
#include "dictionary/dictionary.h"
#include "library/recoder.h"
#include "settings/places.h"
#include "settings/settings_file.h"
#include "window/run_view.h"

class QMenu;
class QTabWidget;

namespace vocarta::window {

class DictionaryTab;
class LibraryTab;
class ParametersTab;
class PathsTab;
class Picker;
class RunController;
class WindowObserver;

struct WindowServices {
    conversion::SpeechEngine* engine = nullptr;   // null: no voices (the list stays empty)
    conversion::ProcessRunner* runner = nullptr;  // runs the encoder
    conversion::Shutdown* shutdown = nullptr;  // "После выполнения выключить компьютер"
    conversion::SpeechPool* pool = nullptr;    // speaking workers; null: the engine alone
    const conversion::Clock* clock = nullptr;  // a run's elapsed time; null: the steady clock
    // Where the settings, the resume file and the window's state are kept (copied). The
    // program hands over settings::userPlaces(); null: everything in the current folder.
    const settings::Places* places = nullptr;
};

class MainWindow : public QMainWindow, public RunView {
    Q_OBJECT
  public:
    explicit MainWindow(WindowServices services, QWidget* parent = nullptr);
    ~MainWindow() override;

    QTabWidget* tabs() const { return m_tabs; }
    LibraryTab* libraryTab() const { return m_library; }
    ParametersTab* parametersTab() const { return m_parameters; }
    DictionaryTab* dictionaryTab() const { return m_dictionaryTab; }
    // Preselects the default dictionary in the dictionary picker and loads it, unless the
    // saved settings named one.
    void preselectDictionary(const std::string& path);
    Picker* libraryPicker() const { return m_libraryPicker; }
    Picker* workPicker() const { return m_workPicker; }
    Picker* encoderPicker() const { return m_encoderPicker; }
    Picker* dictionaryPicker() const { return m_dictionaryPicker; }

    dictionary::Dictionary& dictionary() { return m_dictionary; }
    // `voice`: the chosen engine's 0-based position as text; empty with no engine listed.
    std::string voice() const { return m_voice ? std::to_string(*m_voice) : std::string(); }
    const std::string& bookPath() const { return m_bookPath; }
    const std::string& bookName() const { return m_bookName; }
    bool runInProgress() const;

    // The job parameters and the settings as the widgets hold them now.
    conversion::JobParameters jobParameters() const;
    settings::Settings currentSettings() const;
    // Puts settings into the widgets, pickers cascading as a user's choice would; with
    // `reloadDictionary` the dictionary named in them is loaded again.
    void applySettings(const settings::Settings& s, bool reloadDictionary = true);

    // The first start (no settings saved anywhere): asks whether audiobooks go to
    // ~/Аудиокниги; «Да» makes that folder the working folder and saves the settings. Nothing
    // when settings exist.
    void askForBooksFolder();

    // The books opened lately, the newest first.
    QStringList recentBooks() const;
    // Where the end of a run is told outside the window: the desktop's notifications.
    // `program`: the notify-send to run; empty looks for one on PATH.
    void setNotifierProgram(const QString& program) { m_notifier = program; }

    // What the core reports a run through: the window's widgets.
    conversion::ConversionObserver& observer();

    // The ten panels a run hides (false) and gives back (true).
    void setPanelsVisible(bool visible) override;

    // A line in the status box (statusBox).
    void showStatus(const QString& text) override;
    // The run's own line at the bottom of the status box: each call rewrites it until
    // another line is shown.
    void showLiveStatus(const QString& text) override;
    void minimise() override { showMinimized(); }

  public slots:
    void startConversion();  // startButton
    // Opens a book anywhere on disk as a click in the library would: its folder in the
    // library picker, the book selected and shown. The open dialog, a dropped file, a recent
    // book and the program's first argument come here. False (with a message) when it is no
    // book file or cannot be shown.
    bool openBookFile(const QString& path);
    void showOpenBookDialog();  // «Файл → Открыть книгу…»
    void showHelp();            // F1
    void showAbout();
    void saveSettingsFile();                   // savePresetsButton, saveSettingsButton
    void loadSettingsFile();                   // loadPresetsButton, loadSettingsButton
    void selectBook(const QString& fileName);  // bookFileList
    void deleteBook();                         // deleteBookButton
    void recodePreview(int code);              // dosButton, koiButton, isoButton
    void writeRecodedCopy();                   // recodeButton
    void loadDictionary();                     // dictionaryFileList
    void chooseEngine(int row);                // lstEngine
    void speakTestPhrase();                    // listenButton

  signals:
    // The stop button (or closing during a run) has done its work: end the program.
    void quitRequested();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void fillEngineList();
    void setRunControlsEnabled(bool enabled);
    void clearForRun();
    std::vector<std::string> loadSettingsInto(bool reloadDictionary);
    void loadNamedDictionary();
    bool writeSettingsFile();  // quietly; false (with a message) when it failed
    void showChosenCodePage();
    void pressCodePage(int code);  // dosButton, koiButton, isoButton
    // The code page pressed for `book`, the book shown when it was pressed; else nothing.
    std::optional<int> pressedCodePage(const std::string& book) const;
    void saveWindowPlace();
    void restoreWindowPlace();
    void showRunSummary(const std::string& bookFolder, int mp3s, double seconds);
    void checkEngineError();
    void buildMenus();
    void rememberRecentBook(const QString& path);
    void fillRecentMenu();
    void offerUnfinishedRun();
    void notifyRunEnd(const QString& title, const QString& text);
    void showEncoderFound();

    // Every text the window has spoken goes through it; CheckNormalise switches it.
    std::unique_ptr<conversion::NormalisingEngine> m_normalising;
    WindowServices m_services;
    QTabWidget* m_tabs = nullptr;
    LibraryTab* m_library = nullptr;
    ParametersTab* m_parameters = nullptr;
    PathsTab* m_paths = nullptr;
    DictionaryTab* m_dictionaryTab = nullptr;
    Picker* m_libraryPicker = nullptr;
    Picker* m_workPicker = nullptr;
    Picker* m_encoderPicker = nullptr;
    Picker* m_dictionaryPicker = nullptr;
    conversion::SteadyClock m_steadyClock;
    std::unique_ptr<WindowObserver> m_observer;
    RunController* m_run = nullptr;

    dictionary::Dictionary m_dictionary;
    library::Recoder m_recoder;
    std::optional<int> m_voice;
    std::string m_bookPath;
    std::string m_bookName;
    // The files the dictionary in memory was loaded from (several when merged).
    std::vector<QString> m_dictionaryFiles;
    std::pair<std::string, int> m_pressedCodePage;  // the book and the code page pressed for it
    settings::Places m_places;                      // where the window keeps what it remembers
    QString m_recodeCaption;                        // recodeButton's offer for the chosen book
    QString m_doneFolder;                           // the book folder of the last finished run
    std::set<std::string> m_pickedEncoders;         // encoders the user clicked in the list

    bool m_liveLine = false;  // the status box's last line is the run's, to be rewritten
    QTimer m_engineErrors;    // picks up background failures of the test phrase
    QMenu* m_recentMenu = nullptr;
    QString m_notifier;
};

}  // namespace vocarta::window
