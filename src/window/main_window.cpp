#include "window/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <filesystem>

#include "conversion/chunk_loop.h"
#include "conversion/conversion_job.h"
#include "import/book_import.h"
#include "import/ebook_info.h"
#include "library/book_info.h"
#include "library/code_page.h"
#include "settings/default_dictionary.h"
#include "settings/test_phrase.h"
#include "text/cp1251.h"
#include "text/error.h"
#include "window/dictionary_tab.h"
#include "window/library_tab.h"
#include "window/parameters_tab.h"
#include "window/paths_tab.h"
#include "window/picker.h"
#include "window/widget_helpers.h"

namespace vocarta::window {

namespace {

std::string s8(const QString& s) {
    return s.toStdString();
}

int clampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, INT_MAX));
}

// A bar cannot run to 0, and the core may report values past the end.
void setBarMaximum(QProgressBar* bar, std::int64_t max) {
    bar->setMaximum(std::max(1, clampToInt(max)));
    if (bar->value() > bar->maximum()) bar->setValue(bar->maximum());
}

void setBarValue(QProgressBar* bar, std::int64_t value) {
    bar->setValue(std::min(clampToInt(value), bar->maximum()));
}

}  // namespace

// What a run shows, made of the window's widgets.
class WindowObserver : public conversion::ConversionObserver {
  public:
    explicit WindowObserver(MainWindow& w) : m_w(w) {}

    void status(const std::string& text) override { m_w.showStatus(q(text)); }
    void chunkNumber(const std::string& name) override {
        m_w.m_library->Text17->setText(q(name));
        m_w.m_library->Text17->repaint();
    }
    void bookProgressMaximum(std::int64_t max) override {
        setBarMaximum(m_w.m_library->ProgressBar1, max);
    }
    void bookProgress(std::int64_t value) override {
        setBarValue(m_w.m_library->ProgressBar1, value);
    }
    void chunkProgressMaximum(std::int64_t max) override {
        setBarMaximum(m_w.m_library->ProgressBar2, max);
    }
    void chunkProgress(std::int64_t value) override {
        setBarValue(m_w.m_library->ProgressBar2, value);
    }
    void stopButtonVisible(bool visible) override { m_w.m_library->Command10->setVisible(visible); }
    void continueButtonVisible(bool visible) override {
        m_w.m_library->Command21->setVisible(visible);
    }
    void panelsVisible(bool visible) override { m_w.setPanelsVisible(visible); }
    void minimise() override { m_w.showMinimized(); }
    void warning(const std::string& text) override { m_w.showStatus(q(text)); }
    void pump(bool waiting) override {
        if (waiting) {
            // Inside a polling wait every handler may run (the stop button above all);
            // a short sleep keeps the wait from spinning.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        } else {
            // Text preparation only repaints; input waits until it is done.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }

  private:
    MainWindow& m_w;
};

MainWindow::MainWindow(WindowServices services, QWidget* parent)
    : QMainWindow(parent),
      m_normalising(services.engine
                        ? std::make_unique<conversion::NormalisingEngine>(*services.engine)
                        : nullptr),
      m_services(services),
      m_observer(std::make_unique<WindowObserver>(*this)) {
    if (m_normalising) m_services.engine = m_normalising.get();
    ensureIconTheme();
    setWindowTitle(QStringLiteral("Vocarta"));
    setObjectName(QStringLiteral("Form1"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("audio-x-generic")));

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    m_library = new LibraryTab;
    m_parameters = new ParametersTab;
    m_paths = new PathsTab;
    m_tabs->addTab(m_library, QStringLiteral("Библиотека"));
    m_tabs->addTab(m_parameters, QStringLiteral("Параметры"));
    m_tabs->addTab(m_paths, QStringLiteral("Пути"));
    m_dictionaryTab = new DictionaryTab(m_dictionary, m_services.engine);
    connect(m_dictionaryTab, &DictionaryTab::statusMessage, this, &MainWindow::showStatus);
    connect(m_dictionaryTab, &DictionaryTab::speechQueued, this,
            [this] { m_engineErrors.start(); });
    m_tabs->addTab(m_dictionaryTab, QStringLiteral("Словарь"));
    setCentralWidget(m_tabs);
    // The status box is on "Библиотека"; on the other tabs the latest line shows below them,
    // so a button pressed there (test phrase, saving the dictionary) is seen to answer.
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->setSizeGripEnabled(false);
    connect(m_tabs, &QTabWidget::currentChanged, this,
            [this](int tab) { statusBar()->setVisible(tab != 0); });
    resize(800, 538);

    m_libraryPicker =
        new Picker(m_library->Drive1, m_library->Dir1, m_library->File1, QStringLiteral("*"), this);
    m_workPicker = new Picker(m_paths->Drive2, m_paths->Dir2, nullptr, QString(), this);
    m_encoderPicker =
        new Picker(m_paths->Drive4, m_paths->Dir4, m_paths->File4, QStringLiteral("*.exe"), this);
    m_dictionaryPicker =
        new Picker(m_paths->Drive5, m_paths->Dir5, m_paths->File5, QStringLiteral("*.dic"), this);
    for (Picker* p : {m_libraryPicker, m_workPicker, m_encoderPicker, m_dictionaryPicker}) {
        connect(p, &Picker::message, this, &MainWindow::showStatus);
        p->setFolder(QDir::currentPath());
    }
    connect(m_libraryPicker, &Picker::fileClicked, this, &MainWindow::selectBook);
    connect(m_dictionaryPicker, &Picker::fileClicked, this, [this] { loadDictionary(); });
    // Saved dictionaries and the additions log go to the folder the dictionary picker shows.
    connect(m_dictionaryPicker, &Picker::folderChanged, m_dictionaryTab,
            &DictionaryTab::setDictionaryFolder);
    m_dictionaryTab->setDictionaryFolder(m_dictionaryPicker->folder());

    LibraryTab* L = m_library;
    connect(L->Command1, &QPushButton::clicked, this, &MainWindow::startConversion);
    connect(L->Command21, &QPushButton::clicked, this, &MainWindow::continueConversion);
    connect(L->Command10, &QPushButton::clicked, this, &MainWindow::stopConversion);
    connect(L->Command6, &QPushButton::clicked, this, &MainWindow::saveSettingsFile);
    connect(L->Command4, &QPushButton::clicked, this, &MainWindow::loadSettingsFile);
    connect(L->Command7, &QPushButton::clicked, this, &MainWindow::deleteBook);
    connect(L->Command11, &QPushButton::clicked, this,
            [this] { recodePreview(library::kCodeDos); });
    connect(L->Command18, &QPushButton::clicked, this,
            [this] { recodePreview(library::kCodeKoi); });
    connect(L->Command19, &QPushButton::clicked, this,
            [this] { recodePreview(library::kCodeIso); });
    connect(L->Command20, &QPushButton::clicked, this, &MainWindow::writeRecodedCopy);
    connect(L->cmdOpenFolder, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(m_doneFolder)); });
    connect(m_paths->Command2, &QPushButton::clicked, this, &MainWindow::saveSettingsFile);
    connect(m_paths->Command3, &QPushButton::clicked, this, &MainWindow::loadSettingsFile);
    connect(m_parameters->Command22, &QPushButton::clicked, this, &MainWindow::speakTestPhrase);
    connect(m_parameters->CheckNormalise, &QCheckBox::toggled, this, [this](bool on) {
        if (m_normalising) m_normalising->setNormalising(on);
    });

    m_paths->Label1->setText(QStringLiteral("Версия %1.%2.%3")
                                 .arg(VOCARTA_VERSION_MAJOR)
                                 .arg(VOCARTA_VERSION_MINOR)
                                 .arg(VOCARTA_VERSION_PATCH));

    m_engineErrors.setInterval(200);
    connect(&m_engineErrors, &QTimer::timeout, this, &MainWindow::checkEngineError);
    fillEngineList();
    connect(m_parameters->lstEngine, &QListWidget::currentRowChanged, this,
            &MainWindow::chooseEngine);
    // Selecting the first entry runs the list's handler: engine 1, `voice` "0".
    if (m_parameters->lstEngine->count() > 0) m_parameters->lstEngine->setCurrentRow(0);

    m_tabs->setCurrentIndex(2);  // the window opens on "Пути"
}

MainWindow::~MainWindow() {
    // The tabs show the dictionary and the pickers' lists: let them go while everything
    // they refer to still exists.
    m_engineErrors.stop();
    delete takeCentralWidget();
}

conversion::ConversionObserver& MainWindow::observer() {
    return *m_observer;
}

void MainWindow::showStatus(const QString& text) {
    m_library->Text18->appendPlainText(text);
    m_library->Text18->repaint();
    statusBar()->showMessage(QString(text).replace('\n', ' '), 20000);
}

void MainWindow::setPanelsVisible(bool visible) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_library->Frame1, m_library->Frame12, m_library->Frame11, m_library->Frame15,
             m_parameters->Frame2, m_parameters->Frame7, m_paths->Frame3, m_paths->Frame8,
             m_paths->Frame5, m_paths->Frame6})
        w->setVisible(visible);
}

// Off while a run is in progress: the controls that start a run, and those that would
// reach the speech engine under it (a loudspeaker text joins the chunk's speech and fails
// it; another engine or loaded settings would change the voice mid-book) or hold it up.
void MainWindow::setRunControlsEnabled(bool enabled) {
    for (QWidget* c : std::initializer_list<QWidget*>{
             m_library->Command1, m_library->Command21, m_library->Command4, m_paths->Command3,
             m_parameters->Command22, m_parameters->lstEngine})
        c->setEnabled(enabled);
    m_dictionaryTab->setRunInProgress(!enabled);
}

conversion::JobParameters MainWindow::jobParameters() const {
    conversion::JobParameters p;
    const ParametersTab* P = m_parameters;
    p.workFolder = s8(m_workPicker->folder());
    // The book is the file selected in the library list; its title follows it, so the
    // two can never belong to different books.
    const QString book = m_libraryPicker->selectedFile();
    if (!book.isEmpty()) {
        p.bookPath = s8(m_libraryPicker->selectedPath());
        p.nazvanie = conversion::titleFromFileName(s8(book));
    }
    p.encoderPath = s8(m_encoderPicker->selectedPath());
    p.encoderOptions = s8(P->Text3->text());
    p.chunkMinutes = P->Slider1->value();
    p.narrationSpeed = P->Slider2->value();
    p.speechSpeed = P->Slider3->value();
    p.authorSpeed = P->Slider7->value();
    p.narrationPitch = P->Slider4->value();
    p.speechPitch = P->Slider5->value();
    p.authorPitch = P->Slider6->value();
    p.paragraphPause = P->Slider8->value();
    p.minimise = P->Check1->isChecked();
    p.trimTails = P->Check2->isChecked();
    p.shutDown = P->Check3->isChecked();
    p.textOnly = P->Check4->isChecked();
    p.deleteWav = P->Check5->isChecked();
    p.deleteTxt = P->Check6->isChecked();
    p.normalise = P->CheckNormalise->isChecked();
    p.voice = m_voice;
    p.jobs = P->Jobs->value();
    return p;
}

settings::Settings MainWindow::currentSettings() const {
    settings::Settings s;
    s.job = jobParameters();
    s.workDrive = s8(m_workPicker->drive());
    s.dictionaryDrive = s8(m_dictionaryPicker->drive());
    s.dictionaryFolder = s8(m_dictionaryPicker->folder());
    s.dictionaryFile = s8(m_dictionaryPicker->selectedFile());
    s.encoderDrive = s8(m_encoderPicker->drive());
    s.encoderFolder = s8(m_encoderPicker->folder());
    s.encoderFile = s8(m_encoderPicker->selectedFile());
    s.libraryDrive = s8(m_libraryPicker->drive());
    s.libraryFolder = s8(m_libraryPicker->folder());
    return s;
}

void MainWindow::applySettings(const settings::Settings& s, bool reloadDictionary) {
    ParametersTab* P = m_parameters;
    // Drive first, then folder, then file: each step re-points the lists below it.
    if (!s.workDrive.empty()) m_workPicker->setDrive(q(s.workDrive));
    m_workPicker->setFolder(q(s.job.workFolder));
    if (!s.dictionaryDrive.empty()) m_dictionaryPicker->setDrive(q(s.dictionaryDrive));
    m_dictionaryPicker->setFolder(q(s.dictionaryFolder));
    m_dictionaryPicker->selectFile(q(s.dictionaryFile));
    if (!s.encoderDrive.empty()) m_encoderPicker->setDrive(q(s.encoderDrive));
    m_encoderPicker->setFolder(q(s.encoderFolder));
    m_encoderPicker->selectFile(q(s.encoderFile));
    P->Text3->setText(q(s.job.encoderOptions));
    if (!s.libraryDrive.empty()) m_libraryPicker->setDrive(q(s.libraryDrive));
    m_libraryPicker->setFolder(q(s.libraryFolder));
    P->Slider1->setValue(s.job.chunkMinutes);
    P->Slider2->setValue(s.job.narrationSpeed);
    P->Slider3->setValue(s.job.speechSpeed);
    P->Slider7->setValue(s.job.authorSpeed);
    P->Slider4->setValue(s.job.narrationPitch);
    P->Slider5->setValue(s.job.speechPitch);
    P->Slider6->setValue(s.job.authorPitch);
    P->Slider8->setValue(s.job.paragraphPause);
    P->Check2->setChecked(s.job.trimTails);
    P->Check4->setChecked(s.job.textOnly);
    m_voice = s.job.voice;
    P->Check1->setChecked(s.job.minimise);
    P->Check3->setChecked(s.job.shutDown);
    P->Check5->setChecked(s.job.deleteWav);
    P->Check6->setChecked(s.job.deleteTxt);
    P->CheckNormalise->setChecked(s.job.normalise);
    P->Jobs->setValue(s.job.jobs);

    if (reloadDictionary && !s.dictionaryFile.empty()) loadDictionary();
    // Engine `voice` + 1; the list keeps its highlight.
    if (m_services.engine && m_voice) m_services.engine->selectEngine(*m_voice + 1);
    m_libraryPicker->refreshFiles();
    m_encoderPicker->refreshFiles();
    m_dictionaryPicker->refreshFiles();
}

void MainWindow::saveSettingsFile() {
    try {
        settings::saveSettings(settings::kSettingsFileName, currentSettings());
    } catch (const Error& e) {
        showStatus(q(e.what()));
    }
}

std::vector<std::string> MainWindow::loadSettingsInto(bool reloadDictionary) {
    settings::Settings s = currentSettings();
    const auto problems = settings::loadSettings(settings::kSettingsFileName, s);
    // A file that is not there changes nothing; of a damaged one the good lines count.
    if (QFileInfo(QString::fromUtf8(settings::kSettingsFileName)).isFile())
        applySettings(s, reloadDictionary);
    return problems;
}

void MainWindow::loadSettingsFile() {
    for (const auto& p : loadSettingsInto(true)) showStatus(q(p));
}

void MainWindow::selectBook(const QString& fileName) {
    LibraryTab* L = m_library;
    library::Speeds speeds{m_parameters->Slider2->value(), m_parameters->Slider3->value(),
                           m_parameters->Slider7->value()};
    library::BookInfo info;
    try {
        const std::string path =
            (std::filesystem::path(s8(m_libraryPicker->folder())) / s8(fileName)).string();
        info = import::needsImport(path)
                   ? import::importedBookInfo(path, speeds, s8(QLocale().decimalPoint()))
                   : library::selectBook(s8(m_libraryPicker->folder()), s8(fileName), speeds,
                                         s8(QLocale().decimalPoint()));
    } catch (const Error& e) {
        showStatus(q(e.what()));
        return;
    }
    m_proizvedenie = info.proizvedenie;
    m_nazvanie = info.nazvanie;
    L->Command20->setText(q(info.recodeCaption));
    L->List1->clear();
    for (const auto& line : info.preview) L->List1->addItem(q(text::cp1251ToUtf8(line)));
    L->Text2->setText(QString::number(info.size));
    L->Text2->repaint();
    L->Text4->setText(q(info.estimate));
    L->Text4->setCursorPosition(0);  // the whole number may not fit: show where it begins
    L->Text4->repaint();
    // During a continued run the bar follows the run's chunks, not the book clicked.
    if (!m_running) {
        L->ProgressBar1->setMaximum(
            clampToInt(std::max<std::int64_t>(1, info.bookProgressMaximum)));
        L->ProgressBar1->setValue(0);
    }
    if (!info.error.empty()) {
        showStatus(q(info.error));
        return;
    }
    if (import::needsImport(info.proizvedenie)) return;  // read through the import
    try {
        const int code = library::guessFileCodePage(info.proizvedenie);
        if (code != library::kCodeWindows)
            showStatus(QStringLiteral("Книга «%1», похоже, не в кодировке Windows-1251, а в %2: "
                                      "её можно перекодировать")
                           .arg(fileName, q(library::codePageName(code))));
    } catch (const Error&) {
        // The guess is only a hint; the preview already said what could be read.
    }
}

void MainWindow::deleteBook() {
    try {
        library::deleteBook(m_proizvedenie);
    } catch (const Error& e) {
        showStatus(q(e.what()));
    }
    m_libraryPicker->refreshFiles();
}

void MainWindow::recodePreview(int code) {
    const library::RecodePreview pr = m_recoder.preview(m_proizvedenie, code);
    if (!pr.lines.empty() || !pr.error.empty()) m_library->List1->clear();
    for (const auto& line : pr.lines) m_library->List1->addItem(q(text::cp1251ToUtf8(line)));
    if (pr.size) m_library->Text2->setText(QString::number(*pr.size));
    if (!pr.error.empty()) showStatus(q(pr.error));
}

void MainWindow::writeRecodedCopy() {
    try {
        const library::RecodeResult r =
            m_recoder.write(s8(m_libraryPicker->folder()), s8(m_libraryPicker->selectedFile()));
        if (r.lost > 0)
            showStatus(QStringLiteral("В «%1» %2 знаков не нашлось в кодировке Windows-1251: "
                                      "на их месте «?»")
                           .arg(q(r.path))
                           .arg(r.lost));
    } catch (const Error& e) {
        showStatus(q(e.what()));
    }
    m_libraryPicker->refreshFiles();
}

void MainWindow::loadDictionary() {
    const QString path = m_dictionaryPicker->selectedPath();
    if (path.isEmpty()) return;
    try {
        settings::loadDictionaryFile(m_dictionary, s8(path), m_dictionaryTab->mergeChecked());
    } catch (const Error& e) {
        showStatus(q(e.what()));
        return;
    }
    m_dictionaryTab->refreshFromDictionary();
}

void MainWindow::preselectDictionary(const std::string& path) {
    if (path.empty()) return;
    // The first run already has the stress dictionary, unless the user picks another.
    const QFileInfo def(q(path));
    m_dictionaryPicker->setFolder(def.absolutePath());
    if (m_dictionaryPicker->selectFile(def.fileName())) loadDictionary();
    // The program's data folder is no place for the user's saves and additions log (once
    // installed it is not even writable): they stay in the current folder until the user
    // opens a folder of their own in the picker.
    m_dictionaryTab->setDictionaryFolder(QDir::currentPath());
}

void MainWindow::fillEngineList() {
    conversion::SpeechEngine* e = m_services.engine;
    if (!e) return;
    try {
        e->initialise();
        const int n = e->engineCount();
        for (int i = 1; i <= n; ++i) m_parameters->lstEngine->addItem(q(e->engineName(i)));
    } catch (const Error& err) {
        showStatus(q(err.what()));
    }
}

void MainWindow::chooseEngine(int row) {
    if (row < 0 || !m_services.engine) return;
    m_services.engine->selectEngine(row + 1);
    m_voice = row;
}

void MainWindow::speakTestPhrase() {
    conversion::SpeechEngine* e = m_services.engine;
    if (!e || e->engineCount() == 0) {
        showStatus(QStringLiteral("Нет ни одного голоса: тестовую фразу произнести нечем"));
        return;
    }
    try {
        // Always to the loudspeaker, never into the last chunk's WAV file.
        e->setOutputToSpeaker();
        for (const auto& t : settings::testPhraseTexts(jobParameters())) e->speak(t);
    } catch (const Error& err) {
        showStatus(q(err.what()));
        return;
    }
    m_engineErrors.start();
}

void MainWindow::checkEngineError() {
    conversion::SpeechEngine* e = m_services.engine;
    if (!e || m_running) {
        m_engineErrors.stop();
        return;
    }
    const std::string err = e->takeError();
    if (!err.empty()) showStatus(q(err));
    if (e->pending() == 0) m_engineErrors.stop();
}

bool MainWindow::beginRun() {
    if (m_running || m_stopPending) return false;
    m_running = true;
    m_library->cmdOpenFolder->hide();
    setRunControlsEnabled(false);
    m_engineErrors.stop();
    // A test phrase still being spoken would hold up the first chunk, and its loudspeaker
    // failure would be taken for the chunk's.
    if (conversion::SpeechEngine* e = m_services.engine; e && e->pending() > 0) {
        e->stop();
        while (!e->takeError().empty()) {
        }
    }
    return true;
}

void MainWindow::endRun() {
    m_running = false;
    setRunControlsEnabled(true);
    if (m_stopPending) finishStop();
}

void MainWindow::startConversion() {
    if (!beginRun()) return;
    conversion::ConversionJob job(jobParameters(), &m_dictionary, m_observer.get());
    m_job = &job;
    try {
        // An e-book (or UTF-16 text) goes in through its imported text in the book folder.
        conversion::JobParameters& p = job.parameters();
        if (!p.bookPath.empty() && import::needsImport(p.bookPath)) {
            import::ConversionText t = import::importForConversion(
                p.bookPath, conversion::destFromWorkFolder(p.workFolder));
            p.bookPath = t.textPath;
            p.nazvanie = t.nazvanie;
        }
        const conversion::PrepareResult r = job.prepare();
        m_job = nullptr;
        if (r.voicingFollows && !m_stopPending) runChunkLoop(true);
    } catch (const Error& e) {
        showStatus(q(e.what()));
    }
    m_job = nullptr;
    endRun();
}

void MainWindow::continueConversion() {
    if (!beginRun()) return;
    m_library->Command21->hide();
    runChunkLoop(false);
    endRun();
}

void MainWindow::runChunkLoop(bool rightAfterStart) {
    if (!m_services.engine || !m_services.runner) {
        showStatus(QStringLiteral("Нет голосового движка: озвучивать нечем"));
        return;
    }
    conversion::ChunkLoop loop(*m_services.engine, *m_services.runner, m_observer.get(),
                               m_services.shutdown);
    loop.setParameters(jobParameters());
    // Voicing runs with the saved settings. The dictionary is not reloaded here: voicing
    // does not use it, and a reload would drop unsaved edits of the dictionary tab.
    loop.setSettingsSource([this, rightAfterStart](conversion::JobParameters& p) {
        // Right after a start on a machine that has never saved its settings, the window's
        // own values are the known ones the text was just prepared with: voice with them
        // instead of stopping the run for a file the user never made.
        if (rightAfterStart &&
            !QFileInfo(QString::fromUtf8(settings::kSettingsFileName)).exists()) {
            showStatus(QStringLiteral("Файл настроек «%1» ещё не сохранён: озвучка идёт с "
                                      "настройками окна")
                           .arg(QString::fromUtf8(settings::kSettingsFileName)));
            p = jobParameters();
            return std::vector<std::string>{};
        }
        auto problems = loadSettingsInto(false);
        p = jobParameters();
        return problems;
    });
    loop.setSettingsSink([this](const conversion::JobParameters&) {
        saveSettingsFile();
        m_loopStopped = true;
    });
    m_loop = &loop;
    try {
        const conversion::ChunkLoopResult r = loop.run();
        if (!r.stopped) {
            m_doneFolder = q(r.bookFolder);
            m_library->cmdOpenFolder->setToolTip(m_doneFolder);
            m_library->cmdOpenFolder->show();
        }
    } catch (const Error& e) {
        showStatus(q(e.what()));
        // The loop did not run to its end: give the user the panels and the continue
        // button back rather than a window that can only be stopped.
        setPanelsVisible(true);
        m_library->Command21->show();
        m_library->Command10->show();
    }
    m_loop = nullptr;
}

void MainWindow::stopConversion() {
    if (m_running) {
        // The run records where it stands and returns; the rest happens in finishStop().
        m_stopPending = true;
        if (m_job) m_job->requestStop();
        if (m_loop) m_loop->stop();  // saves the settings, records the chunk, ends encoders
        return;
    }
    finishStop();
}

void MainWindow::finishStop() {
    m_stopPending = false;
    if (!m_loopStopped) saveSettingsFile();
    m_loopStopped = false;
    if (m_services.engine) m_services.engine->stop();
    emit quitRequested();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_running) {
        // Closing during a run is the stop button: nothing may be left half done.
        event->ignore();
        stopConversion();
        return;
    }
    QMainWindow::closeEvent(event);
}

}  // namespace vocarta::window
