/*
 * Builds the main window from its tabs and carries values between them, the settings file, the
 * speech engine and the run controller. A book arrives from the library picker, the open dialog,
 * the recent menu or a drop, and ends in selectBook, which keeps its path for previews and
 * deletion. Settings are gathered from the tabs by currentSettings and spread back over them by
 * applySettings; the run controller asks for them through callbacks. The voice, the dictionary and
 * the flag for a replaceable status line are shared by several handlers. Construction order
 * matters: the voice list's handler is connected before its first row is selected, and the saved
 * settings load after that, so they have the last word.
 */
#include "window/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QSettings>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "conversion/encoder_command.h"
#include "conversion/voice_id.h"
#include "conversion/voicing.h"
#include "import/book_import.h"
#include "import/ebook_info.h"
#include "library/book_info.h"
#include "library/code_page.h"
#include "settings/default_dictionary.h"
#include "settings/reading_data.h"
#include "settings/test_phrase.h"
#include "tagging/chapter_summary.h"
#include "text/cp1251.h"
#include "text/error.h"
#include "text/plural.h"
#include "window/dictionary_tab.h"
#include "window/library_tab.h"
#include "window/parameters_tab.h"
#include "window/paths_tab.h"
#include "window/picker.h"
#include "window/run_controller.h"
#include "window/task_bar_progress.h"
#include "window/voice_download_dialog.h"
#include "window/widget_helpers.h"
#include "window/window_observer.h"

namespace vocarta::window {

namespace {

// QString::toStdString gives UTF-8, which is the form paths and texts take on their way from the
// window to the core.
std::string s8(const QString& s) {
    return s.toStdString();
}

constexpr int kRecentBooks = 8;

// `file`: the window's state file; empty: Qt's place for the user's settings.
QSettings windowPlace(const std::string& file) {
    // QSettings can be neither copied nor moved, so both returns must build the object in place,
    // as C++17 guarantees for a temporary. A named local returned from here would not compile.
    if (!file.empty()) return QSettings(QString::fromStdString(file), QSettings::IniFormat);
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vocarta"),
                     QStringLiteral("window"));
}

// The one local book file among dropped URLs, or empty.
QString droppedBook(const QMimeData* data) {
    // Several dropped files are refused together; the first is not picked out of them. The empty
    // string returned is what both drag handlers test to turn the drag away.
    if (!data || !data->hasUrls() || data->urls().size() != 1) return {};
    const QUrl url = data->urls().front();
    if (!url.isLocalFile()) return {};
    const QString path = url.toLocalFile();
    // The name alone decides here. Whether the file exists is checked by openBookFile after the
    // drop.
    return import::isBookFileName(s8(path)) ? path : QString();
}

// «Книги (*.txt *.fb2 …)» for the open dialog, from the import's own list of book files.
QString bookFileFilter() {
    // The extensions must carry their dot, since only a star is put before them: ".txt" and ".fb2"
    // give "Книги (*.txt *.fb2);;Все файлы (*)". openBookFile cuts the patterns out of the first
    // pair of brackets for its message, so the book filter has to stay first and keep this form.
    QStringList patterns;
    for (const auto& e : import::bookFileExtensions()) patterns << QStringLiteral("*") + q(e);
    return QStringLiteral("Книги (%1);;Все файлы (*)").arg(patterns.join(' '));
}

// The README's part about the window, from the installed documentation or the source tree.
QString readmeWindowPart() {
    const QString data = q(settings::dataDir());
    if (data.isEmpty()) return {};
    for (const QString& path : {data + QStringLiteral("/../doc/vocarta/README.md"),
                                data + QStringLiteral("/../README.md")}) {
        // The first of the two paths that opens decides the result. If that README lacks the
        // section, the answer is empty and the second path is not tried.
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(f.readAll());
        // The line break in the pattern ties the match to the start of a line. The search for the
        // next heading starts one character further on, past this break, or it would find the same
        // heading again. A "### " heading does not match "\n## ", so subsections stay in the part.
        const qsizetype from = text.indexOf(QStringLiteral("\n## Окно программы"));
        if (from < 0) return {};
        const qsizetype to = text.indexOf(QStringLiteral("\n## "), from + 1);
        // Without the table of pictures: they lie beside the README in the source tree only.
        QStringList lines = text.mid(from, to < 0 ? -1 : to - from).split('\n');
        // Every line that begins with a bar is dropped, so any other Markdown table in this part
        // would disappear from the help too.
        lines.removeIf([](const QString& l) { return l.startsWith('|'); });
        return lines.join('\n');
    }
    return {};
}

// This is Markdown, because showHelp passes it to setMarkdown ahead of the README's part. It is
// shown whether or not the README was found, so it has to make sense alone.
const char* const kBuiltInHelp =
    "## Как сделать аудиокнигу\n\n"
    "1. Откройте книгу: «Файл → Открыть книгу…» (Ctrl+O), перетащите файл в окно или выберите "
    "его в списке на вкладке «Библиотека». Подходят TXT, FB2, FB2.ZIP, EPUB и HTML.\n"
    "2. На вкладке «Параметры» выберите голос и скорость, на вкладке «Пути» — рабочую папку "
    "(в ней появится папка книги с MP3-файлами).\n"
    "3. Нажмите «Начать обработку текстового файла».\n\n"
    "«Остановить» прерывает озвучку, не закрывая окна; «Продолжить сеанс» продолжает её с того "
    "фрагмента, на котором она остановилась. «Закончить сеанс» сохраняет настройки и закрывает "
    "программу.";

}  // namespace

// The engine is wrapped and the places are copied in the initialisers; the body then builds the
// tabs, the observer, the run controller, the connections, the voice list, the saved settings and
// the menus, in that order. An engine, places or clock that was not given is allowed for: the
// wrapper stays null, the places are default ones and the window's own clock is used.
MainWindow::MainWindow(WindowServices services, QWidget* parent)
    : QMainWindow(parent),
      m_normalising(services.engine
                        ? std::make_unique<conversion::NormalisingEngine>(*services.engine)
                        : nullptr),
      m_services(services),
      m_places(services.places ? *services.places : settings::Places{}) {
    // From here on m_services.engine is the wrapper and no longer the engine handed in. This must
    // come before the dictionary tab and the run controller are made, so that they speak through
    // it too and the check box on the parameters tab affects their speech.
    if (m_normalising) {
        m_normalising->setYoWords(settings::yoWords());
        m_services.engine = m_normalising.get();
    }
    ensureIconTheme();
    setWindowTitle(QStringLiteral("Vocarta"));
    setObjectName(QStringLiteral("mainWindow"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("audio-x-generic")));

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("mainTabs"));
    m_library = new LibraryTab;
    m_parameters = new ParametersTab;
    m_paths = new PathsTab;
    m_tabs->addTab(m_library, QStringLiteral("&Библиотека"));
    m_tabs->addTab(m_parameters, QStringLiteral("П&араметры"));
    m_tabs->addTab(m_paths, QStringLiteral("П&ути"));
    m_dictionaryTab = new DictionaryTab(m_dictionary, m_services.engine);
    connect(m_dictionaryTab, &DictionaryTab::statusMessage, this, &MainWindow::showStatus);
    // Queued speech fails in the background, after the press has returned. The timer started here
    // polls for such errors, and checkEngineError stops it once nothing is pending.
    connect(m_dictionaryTab, &DictionaryTab::speechQueued, this,
            [this] { m_engineErrors.start(); });
    m_tabs->addTab(m_dictionaryTab, QStringLiteral("&Словарь"));
    setCentralWidget(m_tabs);
    m_observer = std::make_unique<WindowObserver>(
        *this, *m_library, m_services.clock ? *m_services.clock : m_steadyClock);
    // The observer is dereferenced here, so it has to exist already. The callbacks are matched to
    // the fields of RunHooks by position, so their order must follow that struct. They read the
    // tabs at the moment of the call, not now, and loading settings with false leaves the
    // dictionary in memory as it is.
    m_run = new RunController(
        m_services.engine, m_services.runner, m_services.shutdown, m_dictionary, *m_observer,
        RunHooks{[this] { return jobParameters(); }, [this] { return loadSettingsInto(false); },
                 [this] { return writeSettingsFile(); },
                 [this](const QString& t) { showStatus(t); },
                 [this](const QString& question) { return askUser(this, question); },
                 [this](const std::string& path) { return m_pickedEncoders.count(path) > 0; },
                 [this](const std::string& book) { return pressedCodePage(book); }},
        this);
    m_run->setSpeechPool(m_services.pool);
    m_run->setPlaces(m_places.settingsFile, m_places.resumeFile);
    connect(m_run, &RunController::runBegins, this, &MainWindow::clearForRun);
    connect(m_run, &RunController::runEnds, this, [this] { setRunControlsEnabled(true); });
    // The book's voicing on the task-bar button while a run goes on (the text side before
    // it is quick: its progress is not shown there).
    auto* taskBar = new TaskBarProgress(this);
    // The flag is shared by three lambdas that outlive this constructor, so it lives on the heap
    // and goes with the last of them. Between runBegins and voicingBegins the button stands at 0
    // and movements of the bar are not passed on.
    auto voicing = std::make_shared<bool>(false);
    connect(m_run, &RunController::runBegins, taskBar, [taskBar] { taskBar->show(0); });
    connect(m_run, &RunController::voicingBegins, taskBar, [voicing] { *voicing = true; });
    connect(m_run, &RunController::runEnds, taskBar, [taskBar, voicing] {
        *voicing = false;
        taskBar->hide();
    });
    connect(
        m_library->bookProgressBar, &QProgressBar::valueChanged, taskBar,
        [this, taskBar, voicing](int value) {
            const QProgressBar* bar = m_library->bookProgressBar;
            // The test on the range keeps the division from dividing by zero when the bar's
            // minimum and maximum are equal. A bar running from 0 to 40 that stands at 10 gives
            // 0.25.
            if (*voicing && bar->maximum() > bar->minimum())
                taskBar->show(double(value - bar->minimum()) / (bar->maximum() - bar->minimum()));
        });
    connect(m_run, &RunController::bookVoiced, this,
            [this](const QString& folder, int mp3s, double seconds) {
                m_doneFolder = folder;
                m_library->cmdOpenFolder->setToolTip(m_doneFolder);
                m_library->cmdOpenFolder->show();
                // The summary must be written before the notification, which takes its text from
                // the label that showRunSummary fills.
                showRunSummary(s8(folder), mp3s, seconds);
                notifyRunEnd(QStringLiteral("Аудиокнига готова"),
                             m_library->RunSummaryText->text());
            });
    connect(m_run, &RunController::quitRequested, this, [this] {
        // The window's place is stored before the signal goes out, so that it is kept even if the
        // program ends without passing through closeEvent.
        saveWindowPlace();
        emit quitRequested();
    });
    // The status box is on "Библиотека"; on the other tabs the latest line shows below them,
    // so a button pressed there (test phrase, saving the dictionary) is seen to answer.
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->setSizeGripEnabled(false);
    // Tab 0 is the library, which has the status box itself, so the status bar would only repeat
    // it there.
    connect(m_tabs, &QTabWidget::currentChanged, this,
            [this](int tab) { statusBar()->setVisible(tab != 0); });
    resize(800, 538);
    // A stored geometry replaces the size set just above; on a first start there is none and 800
    // by 538 stays.
    restoreWindowPlace();

    m_libraryPicker = m_library->libraryPicker();
    m_workPicker = m_paths->workPicker();
    m_encoderPicker = m_paths->encoderPicker();
    m_dictionaryPicker = m_paths->dictionaryPicker();
    for (Picker* p : {m_libraryPicker, m_workPicker, m_encoderPicker, m_dictionaryPicker}) {
        connect(p, &Picker::message, this, &MainWindow::showStatus);
        // The current folder is just a starting point, and settings loaded further down may move
        // the pickers. The message signal is connected first, so anything the picker reports while
        // opening the folder reaches the status box.
        p->setFolder(QDir::currentPath());
    }
    connect(m_libraryPicker, &Picker::fileClicked, this, &MainWindow::selectBook);
    connect(m_dictionaryPicker, &Picker::fileClicked, this, [this] { loadDictionary(); });
    // An encoder the user picked runs without a question, whatever file names it later.
    connect(m_encoderPicker, &Picker::fileClicked, this, [this](const QString& name) {
        // The controller's callback looks the encoder up in this set as an exact string, so the
        // path has to be joined here from the picker's folder and the file name in the same way as
        // it is spelled in the job.
        m_pickedEncoders.insert(s8(joinPath(m_encoderPicker->folder(), name)));
    });
    // Saved dictionaries and the additions log go to the folder the dictionary picker shows.
    connect(m_dictionaryPicker, &Picker::folderChanged, m_dictionaryTab,
            &DictionaryTab::setDictionaryFolder);
    // The loop above set the picker's folder before folderChanged was connected to the dictionary
    // tab, so that change went unheard and is passed on by hand.
    m_dictionaryTab->setDictionaryFolder(m_dictionaryPicker->folder());

    LibraryTab* L = m_library;
    connect(L->startButton, &QPushButton::clicked, m_run, &RunController::start);
    connect(L->continueButton, &QPushButton::clicked, m_run, &RunController::continueRun);
    connect(L->finishButton, &QPushButton::clicked, m_run, &RunController::stop);
    connect(L->cmdStopRun, &QPushButton::clicked, m_run, &RunController::stopRun);
    connect(m_run, &RunController::runStopped, this, &MainWindow::offerUnfinishedRun);
    connect(L->cmdResumeOffer, &QPushButton::clicked, this, [this] {
        m_library->ResumeOffer->hide();
        m_run->continueRun();
    });
    connect(L->cmdResumeOfferDismiss, &QPushButton::clicked, L->ResumeOffer, &QWidget::hide);
    connect(L->saveSettingsButton, &QPushButton::clicked, this, &MainWindow::saveSettingsFile);
    connect(L->loadSettingsButton, &QPushButton::clicked, this, &MainWindow::loadSettingsFile);
    connect(L->deleteBookButton, &QPushButton::clicked, this, &MainWindow::deleteBook);
    connect(L->dosButton, &QPushButton::clicked, this,
            [this] { pressCodePage(library::kCodeDos); });
    connect(L->koiButton, &QPushButton::clicked, this,
            [this] { pressCodePage(library::kCodeKoi); });
    connect(L->isoButton, &QPushButton::clicked, this,
            [this] { pressCodePage(library::kCodeIso); });
    connect(L->recodeButton, &QPushButton::clicked, this, &MainWindow::writeRecodedCopy);
    connect(L->cmdOpenFolder, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(m_doneFolder)); });
    connect(m_paths->savePresetsButton, &QPushButton::clicked, this, &MainWindow::saveSettingsFile);
    connect(m_paths->loadPresetsButton, &QPushButton::clicked, this, &MainWindow::loadSettingsFile);
    connect(m_parameters->listenButton, &QPushButton::clicked, this, &MainWindow::speakTestPhrase);
    connect(m_parameters->CheckNormalise, &QCheckBox::toggled, this, [this](bool on) {
        if (m_normalising) m_normalising->setNormalising(on);
    });

    m_paths->pictureLabel->setText(QStringLiteral("Версия %1.%2.%3")
                                       .arg(VOCARTA_VERSION_MAJOR)
                                       .arg(VOCARTA_VERSION_MINOR)
                                       .arg(VOCARTA_VERSION_PATCH));

    // Only the interval is set here. The timer is started when speech is queued, by the test
    // phrase or by the dictionary tab, and then looks for an error five times a second.
    m_engineErrors.setInterval(200);
    connect(&m_engineErrors, &QTimer::timeout, this, &MainWindow::checkEngineError);
    fillEngineList();
    // The list is already filled at this point, so its handler is connected in time for the first
    // row selected below. Without that selection reaching chooseEngine, m_voice would not be set
    // from the list.
    connect(m_parameters->voiceList, &QListWidget::currentRowChanged, this,
            &MainWindow::chooseEngine);
    // Without a voice store there is nothing to download from, so the button is hidden;
    // downloadVoice checks the same pointer.
    m_parameters->downloadVoiceButton->setVisible(m_services.voices != nullptr);
    connect(m_parameters->downloadVoiceButton, &QPushButton::clicked, this,
            &MainWindow::downloadVoice);
    // Selecting the first entry runs the list's handler: engine 1, `voice` "0".
    if (m_parameters->voiceList->count() > 0) m_parameters->voiceList->setCurrentRow(0);

    // The user's saved settings, so that what stop saves is what the user had.
    if (QFileInfo(q(m_places.settingsFile)).isFile())
        for (const auto& p : loadSettingsInto(true)) showStatus(q(p));
    else
        tellAboutNeuralVoices();

    // The window opens where a book is chosen and started.
    m_tabs->setCurrentIndex(0);
    // The library tab was current from the start, so selecting it again emits no currentChanged
    // and the handler that hides the bar does not run. It is hidden directly instead.
    statusBar()->setVisible(false);
    buildMenus();
    setAcceptDrops(true);
    connect(m_paths->encoderFileList, &QListWidget::itemSelectionChanged, this,
            &MainWindow::showEncoderFound);
    connect(m_encoderPicker, &Picker::folderChanged, this, &MainWindow::showEncoderFound);
    // The two connections above came after the settings were loaded, so the label is brought up to
    // date once by hand.
    showEncoderFound();
    offerUnfinishedRun();
}

void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MenuBar"));
    QMenu* file = bar->addMenu(QStringLiteral("&Файл"));
    file->setObjectName(QStringLiteral("menuFile"));
    QAction* open =
        file->addAction(QIcon::fromTheme(QStringLiteral("document-open")),
                        QStringLiteral("&Открыть книгу…"), this, &MainWindow::showOpenBookDialog);
    open->setObjectName(QStringLiteral("actionOpenBook"));
    open->setShortcut(QKeySequence::Open);
    m_recentMenu = file->addMenu(QStringLiteral("&Недавние книги"));
    m_recentMenu->setObjectName(QStringLiteral("menuRecentBooks"));
    fillRecentMenu();
    file->addSeparator();
    // Quitting goes through QWidget::close, and so through closeEvent, where a run in progress can
    // still refuse it.
    QAction* quit = file->addAction(QIcon::fromTheme(QStringLiteral("application-exit")),
                                    QStringLiteral("В&ыход"), this, &QWidget::close);
    quit->setObjectName(QStringLiteral("actionQuit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* help = bar->addMenu(QStringLiteral("Сп&равка"));
    help->setObjectName(QStringLiteral("menuHelp"));
    QAction* manual = help->addAction(QIcon::fromTheme(QStringLiteral("help-contents")),
                                      QStringLiteral("&Справка"), this, &MainWindow::showHelp);
    manual->setObjectName(QStringLiteral("actionHelp"));
    manual->setShortcut(QKeySequence(Qt::Key_F1));
    QAction* about = help->addAction(QIcon::fromTheme(QStringLiteral("help-about")),
                                     QStringLiteral("&О программе"), this, &MainWindow::showAbout);
    about->setObjectName(QStringLiteral("actionAbout"));
}

QStringList MainWindow::recentBooks() const {
    return windowPlace(m_places.windowStateFile)
        .value(QStringLiteral("recentBooks"))
        .toStringList();
}

// The path is removed before it is put in front, so opening a known book moves it up without
// listing it twice. With eight books stored, opening the third leaves eight with that one first,
// while a ninth book pushes the last one out.
void MainWindow::rememberRecentBook(const QString& path) {
    QStringList books = recentBooks();
    books.removeAll(path);
    books.prepend(path);
    while (books.size() > kRecentBooks) books.removeLast();
    // The temporary QSettings ends with this statement. fillRecentMenu reads the list back through
    // another object on the same file, and it sees the new value because such objects within one
    // process share their changes.
    windowPlace(m_places.windowStateFile).setValue(QStringLiteral("recentBooks"), books);
    fillRecentMenu();
}

// A path whose file is gone is left out of the menu but stays in the stored list, so it shows
// again if the file returns, for example on a drive that was not mounted. The menu is greyed out
// when no entry remains.
void MainWindow::fillRecentMenu() {
    m_recentMenu->clear();
    bool any = false;
    for (const QString& path : recentBooks()) {
        if (!QFileInfo(path).isFile()) continue;  // gone since: nothing to open
        any = true;
        QAction* a = m_recentMenu->addAction(QFileInfo(path).fileName(), this,
                                             [this, path] { openBookFile(path); });
        a->setToolTip(path);
        a->setStatusTip(path);
    }
    m_recentMenu->setEnabled(any);
}

// The checks run from the name to the file to the picker, and each failure is told in the status
// box before false is returned. True means that the picker shows the book; an error while reading
// it is reported by selectBook and does not change the result.
bool MainWindow::openBookFile(const QString& path) {
    const QFileInfo file(path);
    if (!import::isBookFileName(s8(file.fileName()))) {
        // The patterns are cut from the dialog's filter: the part after the first opening bracket,
        // up to the next closing one. "Книги (*.txt *.fb2);;Все файлы (*)" gives "*.txt *.fb2".
        showStatus(QStringLiteral("«%1» — не книга: открываются файлы %2")
                       .arg(file.fileName(), bookFileFilter().section('(', 1).section(')', 0, 0)));
        return false;
    }
    if (!file.isFile()) {
        showStatus(QStringLiteral("Книги «%1» нет").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // The folder comes first, because selectFile and selectBook below take a bare file name and
    // rely on the picker already showing the folder it lies in.
    m_libraryPicker->setFolder(file.absolutePath());
    if (!m_libraryPicker->selectFile(file.fileName())) {
        showStatus(QStringLiteral("Книгу «%1» не удалось показать в библиотеке")
                       .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    m_tabs->setCurrentIndex(0);
    selectBook(file.fileName());
    // The path is made absolute and cleaned of parts such as "..", so that one book opened in
    // different ways is the same string in the recent list, where duplicates are found by
    // comparing text.
    rememberRecentBook(QDir::cleanPath(file.absoluteFilePath()));
    return true;
}

void MainWindow::showOpenBookDialog() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Открыть книгу"),
                                                      m_libraryPicker->folder(), bookFileFilter());
    // An empty path means that the dialog was cancelled, and nothing changes.
    if (!path.isEmpty()) openBookFile(path);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Leaving without accepting the event is the refusal, and the pointer then shows that the
    // window takes no such drop.
    if (droppedBook(event->mimeData()).isEmpty()) return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString path = droppedBook(event->mimeData());
    if (path.isEmpty()) return;
    // The action is forced to a copy even if the source proposed a move, since after a move the
    // source may remove its own file.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    openBookFile(path);
}

void MainWindow::showHelp() {
    // The dialog is not modal: show returns at once, a run can go on beside it, and
    // WA_DeleteOnClose frees it when it is closed. A second press of F1 opens another one.
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("HelpDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Справка — Vocarta"));
    auto* text = new QTextBrowser;
    text->setObjectName(QStringLiteral("HelpText"));
    text->setOpenExternalLinks(true);
    const QString part = readmeWindowPart();
    text->setMarkdown(QString::fromUtf8(kBuiltInHelp) + QStringLiteral("\n\n") + part);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Закрыть"));
    // The Close button has the reject role in a QDialogButtonBox, so its press arrives as rejected
    // and not as accepted.
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    auto* v = new QVBoxLayout(dialog);
    v->addWidget(text);
    v->addWidget(buttons);
    dialog->resize(720, 520);
    dialog->show();
}

void MainWindow::showAbout() {
    QMessageBox::about(
        this, QStringLiteral("О программе Vocarta"),
        QStringLiteral("<b>Vocarta %1.%2.%3</b><p>Превращает русскую книгу (TXT, FB2, EPUB, "
                       "HTML) в аудиокнигу из пронумерованных MP3-файлов: голосом eSpeak NG, "
                       "кодировщиком lame.</p><p>Командная строка: <code>vocarta-cli "
                       "--help</code>.</p>")
            .arg(VOCARTA_VERSION_MAJOR)
            .arg(VOCARTA_VERSION_MINOR)
            .arg(VOCARTA_VERSION_PATCH));
}

// The question appears only if the places ask for it, no settings file exists yet and the window's
// state does not record an earlier question. The cheap tests stand first, so the state file is not
// opened when they already say no.
void MainWindow::askForBooksFolder() {
    if (!m_places.askForBooksFolder || QFileInfo::exists(q(m_places.settingsFile))) return;
    m_places.askForBooksFolder = false;  // once a session
    // ... and once for good: the window's state keeps that it was asked, whatever the answer.
    const QString asked = QStringLiteral("booksFolderAsked");
    if (windowPlace(m_places.windowStateFile).value(asked).toBool()) return;
    const QString offered = q(settings::offeredBooksFolder());
    const bool taken =
        askUser(this, QStringLiteral("Куда складывать аудиокниги? В этой папке появится папка "
                                     "каждой книги с её MP3-файлами.\n\nПредлагается папка\n"
                                     "%1\n\n«Да» — взять её (она будет создана), «Нет» — "
                                     "выбрать папку потом на вкладке «Пути».")
                          .arg(QDir::toNativeSeparators(offered)));
    windowPlace(m_places.windowStateFile).setValue(asked, true);
    if (!taken) {
        showStatus(
            QStringLiteral("Папку для аудиокниг выберите на вкладке «Пути»; кнопка "
                           "«Сохранить» запомнит её"));
        return;
    }
    // QDir::mkpath makes missing parent folders as well and also succeeds when the folder is
    // already there, so an existing books folder is simply taken.
    if (!QDir().mkpath(offered)) {
        showStatus(QStringLiteral("Не удалось создать папку «%1»: выберите папку для аудиокниг "
                                  "на вкладке «Пути»")
                       .arg(QDir::toNativeSeparators(offered)));
        return;
    }
    // The picker has to show the folder before the file is written, because writeSettingsFile
    // collects its values from the tabs. If writing fails, it has reported the reason itself, so
    // there is no else branch.
    m_workPicker->setFolder(offered);
    if (writeSettingsFile())
        showStatus(QStringLiteral("Аудиокниги будут в папке «%1»; настройки сохранены в «%2»")
                       .arg(QDir::toNativeSeparators(offered),
                            QFileInfo(q(m_places.settingsFile)).absoluteFilePath()));
}

// The unfinished run the resume file holds, offered on the library tab.
void MainWindow::offerUnfinishedRun() {
    const auto run = RunController::unfinishedRun(m_places.resumeFile);
    // The visibility follows the resume file in both directions, so an offer still standing from
    // before is hidden when no unfinished run is left.
    m_library->ResumeOffer->setVisible(run.has_value());
    if (!run) return;
    m_library->ResumeOfferText->setText(
        QStringLiteral("Продолжить «%1» с фрагмента %2?").arg(q(run->bookName)).arg(run->start));
}

// With nothing picked in the encoder list, the run takes lame from PATH: say which.
void MainWindow::showEncoderFound() {
    QLabel* label = m_paths->EncoderFound;
    if (!m_encoderPicker->selectedFile().isEmpty()) {
        label->hide();
        return;
    }
    // A missing encoder arrives as an exception from resolveEncoder. Here that is an ordinary
    // answer to be shown on the label, not an error to report.
    try {
        label->setText(QStringLiteral("lame найден: %1")
                           .arg(QDir::toNativeSeparators(q(conversion::resolveEncoder({})))));
    } catch (const Error&) {
        label->setText(
            QStringLiteral("lame не найден: установите пакет lame или укажите "
                           "кодировщик в списке"));
    }
    label->show();
}

// The end of a run told outside the window: the tray's message where there is a tray, else
// notify-send when it is installed.
void MainWindow::notifyRunEnd(const QString& title, const QString& text) {
    if (QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages()) {
        // The icon must be shown before it can carry a message. It goes 12 seconds later, two more
        // than the message asks for, and the window is its parent, so closing the window sooner
        // deletes it as well. The timer is bound to the icon and does not fire once that is gone.
        auto* tray = new QSystemTrayIcon(windowIcon(), this);
        tray->show();
        tray->showMessage(title, text, QSystemTrayIcon::Information, 10000);
        QTimer::singleShot(12000, tray, &QObject::deleteLater);
        return;
    }
    // m_notifier, when set, replaces the search for notify-send in PATH. Without a program or a
    // process runner the end of the run is told in the window alone.
    const QString program = m_notifier.isEmpty()
                                ? QStandardPaths::findExecutable(QStringLiteral("notify-send"))
                                : m_notifier;
    if (program.isEmpty() || !m_services.runner) return;
    conversion::ProcessRunner* runner = m_services.runner;
    int pid = 0;
    try {
        pid = runner->start(
            {s8(program), "--app-name=Vocarta", "--icon=vocarta", s8(title), s8(text)});
    } catch (const Error&) {
        return;  // no notification is no reason to trouble the user
    }
    // Reaped once it has told the desktop; one that hangs is ended.
    auto* poll = new QTimer(this);
    // The counter is held by a shared pointer because the lambda must change it between calls and
    // it has to outlive this function.
    auto polls = std::make_shared<int>(0);
    connect(poll, &QTimer::timeout, this, [runner, pid, poll, polls] {
        // A finished process ends the polling without raising the counter, so it is not
        // terminated. One that is still alive reaches 51 on the 51st poll, about five seconds
        // after the start at 100 ms each, and is ended. Deleting the timer stops the polling in
        // both cases.
        if (runner->poll(pid) || ++*polls > 50) {
            if (*polls > 50) runner->terminate(pid);
            poll->deleteLater();
        }
    });
    poll->start(100);
}

MainWindow::~MainWindow() {
    // The tabs show the dictionary and the pickers' lists: let them go while everything
    // they refer to still exists.
    m_engineErrors.stop();
    // takeCentralWidget hands the tabs over to this function, which deletes them now. Left to the
    // base class, they would be destroyed after this class's own members, and would by then refer
    // to a dictionary and an engine wrapper that no longer exist.
    delete takeCentralWidget();
}

conversion::ConversionObserver& MainWindow::observer() {
    return *m_observer;
}

// Clearing the flag makes the line before this one permanent: the next live status begins a line
// of its own and does not overwrite what stands above it. The repaint draws the text at once, even
// if the event loop does not get a turn for a while.
void MainWindow::showStatus(const QString& text) {
    m_liveLine = false;
    m_library->statusBox->appendPlainText(text);
    m_library->statusBox->repaint();
    // The status bar has a single line, so line breaks become spaces, and the message leaves it
    // after 20 seconds.
    statusBar()->showMessage(QString(text).replace('\n', ' '), 20000);
}

// Replaces its own previous line as long as nothing else was written in between. With "A" and a
// live "1" in the box, a live "2" leaves "A" and "2"; after an ordinary status the live text
// starts on a new line. The text must be a single line, because only the last block is taken away
// next time.
void MainWindow::showLiveStatus(const QString& text) {
    QPlainTextEdit* box = m_library->statusBox;
    if (m_liveLine && box->document()->blockCount() > 0) {
        QTextCursor c(box->document()->lastBlock());
        // The selection takes in the line break before the block, so removing it leaves no empty
        // line behind for appendPlainText to add to.
        c.select(QTextCursor::BlockUnderCursor);
        // The first block has no line break before it to take along.
        if (box->document()->blockCount() == 1) c.select(QTextCursor::LineUnderCursor);
        c.removeSelectedText();
    }
    box->appendPlainText(text);
    m_liveLine = true;
    box->repaint();
    statusBar()->showMessage(text);
}

void MainWindow::setPanelsVisible(bool visible) {
    // The element type is written out because the widgets are of different classes, and a plain
    // braced list of unlike pointers cannot be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_library->bookSourceFrame, m_library->bookToolsFrame, m_library->settingsFrame,
             m_library->startFrame, m_parameters->voiceFrame, m_parameters->textToolsFrame,
             m_paths->workFolderFrame, m_paths->presetsFrame, m_paths->encoderFrame,
             m_paths->dictionaryFrame})
        w->setVisible(visible);
}

// Off while a run is in progress: the controls that start a run, and those that would
// reach the speech engine under it (a loudspeaker text joins the chunk's speech and fails
// it; another engine or loaded settings would change the voice mid-book) or hold it up.
void MainWindow::setRunControlsEnabled(bool enabled) {
    for (QWidget* c : std::initializer_list<QWidget*>{
             m_library->startButton, m_library->continueButton, m_library->loadSettingsButton,
             m_paths->loadPresetsButton, m_parameters->listenButton, m_parameters->voiceList})
        c->setEnabled(enabled);
    // The flag is turned round here: controls enabled means that no run is in progress.
    // clearForRun and the runEnds handler are the two ends of this pair.
    m_dictionaryTab->setRunInProgress(!enabled);
}

conversion::JobParameters MainWindow::jobParameters() const {
    return currentSettings().job;
}

// Begins with default settings and lets each tab fill in its part, while the voice and the voices
// folder come from the window's own members. A neural choice is an id for every role beside the
// eSpeak number, which the highlighted row alone could not give.
settings::Settings MainWindow::currentSettings() const {
    settings::Settings s;
    m_paths->readInto(s);
    m_parameters->readInto(s.job);
    m_library->readInto(s);
    s.job.voice = m_voice;
    // Places 0, 1 and 2 of m_roleVoices are narration, characters and author. applySettings uses
    // the same order, and the two have to be changed together.
    s.job.narrationVoice = m_roleVoices[0];
    s.job.characterVoice = m_roleVoices[1];
    s.job.authorVoice = m_roleVoices[2];
    s.job.voicesDir = m_voicesDir;
    return s;
}

// The tabs take their values first, because loadNamedDictionary reads the file from the dictionary
// picker and not from the settings. The voice list is refreshed before the highlight is set, since
// the highlight is looked up by id in that list.
void MainWindow::applySettings(const settings::Settings& s, bool reloadDictionary) {
    m_paths->showValues(s);
    m_library->showValues(s);
    m_parameters->showValues(s.job);
    m_voice = s.job.voice;
    m_roleVoices[0] = s.job.narrationVoice;
    m_roleVoices[1] = s.job.characterVoice;
    m_roleVoices[2] = s.job.authorVoice;
    // Listing the voices again is needed only when their folder has changed; otherwise the rows
    // already in the list still hold.
    if (s.job.voicesDir != m_voicesDir) {
        m_voicesDir = s.job.voicesDir;
        refreshVoiceList();
    }
    showChosenVoiceKind();

    // A start passes false here through its callback, so the dictionary in memory, with any edits
    // not yet saved, is not touched by reading the settings.
    if (reloadDictionary && !s.dictionaryFile.empty()) loadNamedDictionary();
    // Engine `voice` + 1; the list keeps its highlight.
    if (m_services.engine && m_voice) m_services.engine->selectEngine(*m_voice + 1);
    m_libraryPicker->refreshFiles();
    m_encoderPicker->refreshFiles();
    m_dictionaryPicker->refreshFiles();
}

// False means that the reason has already been shown, so callers add a message only for success.
// The folder is made first, because saving for the first time may find none.
bool MainWindow::writeSettingsFile() {
    try {
        settings::makeFolderFor(m_places.settingsFile);
        settings::saveSettings(m_places.settingsFile, currentSettings());
    } catch (const Error& e) {
        showStatus(q(e.what()));
        return false;
    }
    return true;
}

void MainWindow::saveSettingsFile() {
    if (writeSettingsFile())
        showStatus(QStringLiteral("Настройки сохранены в «%1»")
                       .arg(QFileInfo(q(m_places.settingsFile)).absoluteFilePath()));
}

std::vector<std::string> MainWindow::loadSettingsInto(bool reloadDictionary) {
    // Reading starts from what the window shows now, not from defaults, so a value that
    // readSettings leaves alone stays as the user had it.
    settings::Settings s = currentSettings();
    // Warnings are shown here, while problems go back to the caller: the constructor and the load
    // button print them, and the run controller receives them through its callback.
    settings::SettingsLoad load = settings::readSettings(m_places.settingsFile, s);
    for (const auto& w : load.warnings) showStatus(q(w));
    // A file refused whole (not there, far too big, its lines shifted) changes nothing; of
    // one with bad values the good lines count.
    if (load.applied) applySettings(s, reloadDictionary);
    // The move is written out because the returned value is a member of a local, which the
    // language would otherwise copy.
    return std::move(load.problems);
}

void MainWindow::loadSettingsFile() {
    const auto problems = loadSettingsInto(true);
    for (const auto& p : problems) showStatus(q(p));
    if (problems.empty())
        showStatus(QStringLiteral("Настройки загружены из «%1»")
                       .arg(QFileInfo(q(m_places.settingsFile)).absoluteFilePath()));
}

// If the import throws, the book chosen before stays current. If the book was found but has an
// error of its own, its path and name are already taken over and the tab shows it, so deleting and
// previewing refer to the new one.
void MainWindow::selectBook(const QString& fileName) {
    LibraryTab* L = m_library;
    library::Speeds speeds{m_parameters->narrationSpeedSlider->value(),
                           m_parameters->speechSpeedSlider->value(),
                           m_parameters->authorSpeedSlider->value()};
    import::SelectedBook book;
    try {
        book = import::selectBook(s8(m_libraryPicker->folder()), s8(fileName), speeds,
                                  s8(QLocale().decimalPoint()));
    } catch (const Error& e) {
        showStatus(q(e.what()));
        return;
    }
    const library::BookInfo& info = book.info;
    // These members are set before anything is shown, because recodePreview at the end reads both
    // the path and the caption from them.
    m_bookPath = info.bookPath;
    m_bookName = info.bookName;
    m_recodeCaption = q(info.recodeCaption);
    L->showBook(info, !m_run->running());
    if (!info.error.empty()) {
        showStatus(q(info.error));
        return;
    }
    // The suggested code page is previewed without going through pressCodePage, so by itself it
    // does not count as the user's choice: pressedCodePage returns nothing for it until a button
    // is pressed.
    if (const auto code = book.recodeFrom) {
        showStatus(QStringLiteral("Книга «%1», похоже, не в кодировке Windows-1251, а в %2: "
                                  "её можно перекодировать")
                       .arg(fileName, q(library::codePageName(*code))));
        // The guess is the recoding's first choice: its preview shows at once.
        recodePreview(*code);
    }
}

// The question is asked only if the file is there to be lost. If deleting throws, the book stays
// selected and on display, and the error is shown.
void MainWindow::deleteBook() {
    if (!m_bookPath.empty() && QFileInfo::exists(q(m_bookPath)) &&
        !askUser(this, QStringLiteral("Удалить файл «%1» с диска? Вернуть его будет нельзя.")
                           .arg(q(m_bookPath))))
        return;
    try {
        library::deleteBook(m_bookPath);
        // The message names the file, so it has to be made before the path is cleared. Clearing it
        // keeps later previews and a second delete from working on a book that is gone.
        showStatus(QStringLiteral("Файл «%1» удалён").arg(q(m_bookPath)));
        // What was shown of the book goes with it.
        m_bookPath.clear();
        m_bookName.clear();
        m_library->clearBook(!m_run->running());
    } catch (const Error& e) {
        showStatus(q(e.what()));
    }
    // The list is read again after a failure too, since the file may have disappeared by other
    // means.
    m_libraryPicker->refreshFiles();
}

// Works on the book chosen last and leaves the pressed code page alone. The preview call comes
// first, because it settles the recoder's choice that showChosenCodePage then reads for the
// buttons.
void MainWindow::recodePreview(int code) {
    const library::RecodePreview pr = m_recoder.preview(m_bookPath, code);
    showChosenCodePage();
    // The lines on display are removed only when there is something to say instead. A result with
    // neither lines nor an error leaves the earlier preview standing.
    if (!pr.lines.empty() || !pr.error.empty()) m_library->bookPreview->clear();
    for (const auto& line : pr.lines) m_library->bookPreview->addItem(q(text::cp1251ToUtf8(line)));
    if (pr.size) m_library->showFileSize(*pr.size);
    // A code page pressed for this book: its copy may be written.
    if (!m_bookPath.empty() && pr.error.empty()) m_library->offerRecoding(m_recodeCaption);
    if (!pr.error.empty())
        showStatus(q(pr.error));
    else if (!pr.lines.empty())
        showStatus(QStringLiteral("Предпросмотр из кодировки %1: если текст читается, "
                                  "нажмите «%2»")
                       .arg(q(library::codePageName(code)), m_library->recodeButton->text()));
}

// A code page button: the book is previewed in it, and a start reads it so.
void MainWindow::pressCodePage(int code) {
    // The code is kept together with the book it was pressed for, so a choice made for one book
    // does not carry over to the next.
    m_pressedCodePage = {m_bookPath, code};
    recodePreview(code);
}

std::optional<int> MainWindow::pressedCodePage(const std::string& book) const {
    // The files are compared, not the strings, so a relative and an absolute path to one book
    // count as the same. The empty tests cover a start without a book and the time before any
    // button was pressed.
    if (book.empty() || m_pressedCodePage.first.empty() ||
        QFileInfo(q(book)) != QFileInfo(q(m_pressedCodePage.first)))
        return std::nullopt;
    return m_pressedCodePage.second;
}

// The code page button of the recoder's choice stands pressed.
void MainWindow::showChosenCodePage() {
    const std::pair<QPushButton*, int> buttons[] = {{m_library->dosButton, library::kCodeDos},
                                                    {m_library->koiButton, library::kCodeKoi},
                                                    {m_library->isoButton, library::kCodeIso}};
    // All three buttons are set, so the one pressed before is released. setChecked does not emit
    // clicked, so this does not come back into pressCodePage.
    for (auto [b, c] : buttons) b->setChecked(m_recoder.cod() == c);
}

void MainWindow::writeRecodedCopy() {
    try {
        const library::RecodeResult r =
            m_recoder.write(s8(m_libraryPicker->folder()), s8(m_libraryPicker->selectedFile()));
        // The three word forms are the Russian ones for 1, for 2 to 4 and for 5 and more: "1
        // строка", "3 строки", "7 строк".
        showStatus(QStringLiteral("Записан «%1»: %2")
                       .arg(q(r.path), q(text::countRu(static_cast<std::int64_t>(r.lines), "строка",
                                                       "строки", "строк"))));
        // The copy is written even when characters are lost, and this second message says how
        // many. The forms are genitive to suit "не нашлось", which is why the last two are the
        // same word.
        if (r.lost > 0)
            showStatus(
                QStringLiteral("В «%1» %2 не нашлось в кодировке Windows-1251: на их месте «?»")
                    .arg(q(r.path), q(text::countRu(static_cast<std::int64_t>(r.lost), "знака",
                                                    "знаков", "знаков"))));
    } catch (const Error& e) {
        showStatus(q(e.what()));
    }
    m_libraryPicker->refreshFiles();
}

// Loads what the dictionary picker has selected, either merged into the dictionary in memory or in
// place of it. Merging keeps unsaved edits, so the question is asked only before a replacement. A
// refusal or a failed load leaves the list of loaded files as it was.
void MainWindow::loadDictionary() {
    const QString path = m_dictionaryPicker->selectedPath();
    if (path.isEmpty()) return;
    const bool merge = m_dictionaryTab->mergeChecked();
    if (!merge && m_dictionaryTab->hasUnsavedEdits() &&
        !askUser(this, QStringLiteral("Правки словаря не сохранены. Загрузить «%1» вместо "
                                      "них?")
                           .arg(QFileInfo(path).fileName()))) {
        showStatus(QStringLiteral("Словарь «%1» не загружен: несохранённые правки оставлены")
                       .arg(QFileInfo(path).fileName()));
        return;
    }
    try {
        settings::loadDictionaryFile(m_dictionary, s8(path), merge);
    } catch (const Error& e) {
        showStatus(q(e.what()));
        return;
    }
    // m_dictionaryFiles names the files that make up the dictionary in memory. Loading one file
    // and merging a second gives both; replacing them with a third leaves just that one. It is
    // changed only after the load has succeeded, because loadNamedDictionary skips a file listed
    // here.
    if (!merge) m_dictionaryFiles.clear();
    m_dictionaryFiles.push_back(QFileInfo(path).absoluteFilePath());
    m_dictionaryTab->refreshFromDictionary();
}

// The dictionary the settings name, unless it is already in memory: loading settings again
// must not merge the same file a second time.
void MainWindow::loadNamedDictionary() {
    const QString path = m_dictionaryPicker->selectedPath();
    if (path.isEmpty()) return;
    // The path has to be absolute, as loadDictionary stores it, or the search below would miss a
    // file already loaded and it would be merged twice.
    const QString full = QFileInfo(path).absoluteFilePath();
    if (std::find(m_dictionaryFiles.begin(), m_dictionaryFiles.end(), full) !=
        m_dictionaryFiles.end())
        return;
    loadDictionary();
}

void MainWindow::preselectDictionary(const std::string& path) {
    // A dictionary the saved settings chose (loaded at start) is the user's: it stays.
    if (path.empty() || !m_dictionaryPicker->selectedFile().isEmpty()) return;
    // The first run already has the stress dictionary, unless the user picks another.
    const QFileInfo def(q(path));
    // Changing the picker's folder also moves the dictionary tab's folder through folderChanged,
    // which is why the last line of this method sets it back.
    m_dictionaryPicker->setFolder(def.absolutePath());
    if (m_dictionaryPicker->selectFile(def.fileName())) loadDictionary();
    // The program's data folder is no place for the user's saves and additions log (once
    // installed it is not even writable): they stay in the current folder until the user
    // opens a folder of their own in the picker.
    m_dictionaryTab->setDictionaryFolder(QDir::currentPath());
}

// If the engine cannot be initialised, the reason is shown and the list stays empty. The window
// still opens, and books can be browsed without a voice.
void MainWindow::fillEngineList() {
    conversion::SpeechEngine* e = m_services.engine;
    if (!e) return;
    try {
        e->initialise();
    } catch (const Error& err) {
        showStatus(q(err.what()));
        return;
    }
    refreshVoiceList();
}

// Fills the list from the voice store, or from the engine alone if there is no store, it fails or
// it finds nothing. Engines count from 1 and rows from 0, so engine 1 stands in row 0, which is
// what chooseEngine assumes when it adds one.
void MainWindow::refreshVoiceList() {
    conversion::SpeechEngine* e = m_services.engine;
    if (!e) return;
    std::vector<conversion::VoiceEntry> list;
    if (m_services.voices) {
        try {
            list = m_services.voices->list(m_voicesDir);
            conversion::setKnownVoices(list);
        } catch (const Error& err) {
            showStatus(q(err.what()));
        }
    }
    if (list.empty())
        for (int i = 1; i <= e->engineCount(); ++i)
            list.push_back({"", e->engineName(i), conversion::VoiceEngine::Espeak, "", ""});
    QListWidget* l = m_parameters->voiceList;
    const int row = l->currentRow();
    {
        // With signals blocked, clearing and refilling the list does not call chooseEngine, which
        // would overwrite the chosen voice with whichever row became current on the way.
        const QSignalBlocker quiet(l);
        l->clear();
        for (const conversion::VoiceEntry& v : list) {
            auto* item = new QListWidgetItem(q(v.shownName), l);
            QString tip = q(v.id);
            if (!v.source.empty()) tip += QStringLiteral("\nзаписи: ") + q(v.source);
            if (!v.licence.empty()) tip += QStringLiteral("\nлицензия: ") + q(v.licence);
            item->setToolTip(tip);
        }
        if (row >= 0 && row < l->count()) l->setCurrentRow(row);
    }
    // Entry number n here describes row n of the list. chooseEngine and showChosenVoiceKind index
    // one by the other, so the two must be replaced together.
    m_voiceList = std::move(list);
}

// Row -1 comes when nothing is current and is ignored. Row 0 selects engine 1 and stores voice 0,
// so eSpeak voices must stand first in the list and in the engine's own order. A neural row leaves
// m_voice and the selected engine as they were and puts its id into all three roles.
void MainWindow::chooseEngine(int row) {
    if (row < 0 || !m_services.engine) return;
    const bool neural =
        row < static_cast<int>(m_voiceList.size()) &&
        m_voiceList[static_cast<std::size_t>(row)].engine == conversion::VoiceEngine::Neural;
    if (neural) {
        // Every role speaks the neural voice; the eSpeak number stays for older programs.
        for (std::string& id : m_roleVoices) id = m_voiceList[static_cast<std::size_t>(row)].id;
    } else {
        // An eSpeak voice is its number, as in every settings file.
        m_services.engine->selectEngine(row + 1);
        m_voice = row;
        for (std::string& id : m_roleVoices) id.clear();
    }
    showChosenVoiceKind();
}

void MainWindow::showChosenVoiceKind() {
    // A voice chosen by its id is highlighted in the list (a number keeps the highlight).
    for (std::size_t row = 0; row < m_voiceList.size(); ++row)
        if (!m_roleVoices[0].empty() && m_voiceList[row].id == m_roleVoices[0]) {
            // Without the blocker this would call chooseEngine, which gives one id to all three
            // roles and so would wipe out settings that name a different voice for each.
            const QSignalBlocker quiet(m_parameters->voiceList);
            m_parameters->voiceList->setCurrentRow(static_cast<int>(row));
        }
    // One neural role among the three is enough. An id that does not parse is passed over.
    bool neural = false;
    for (const std::string& id : m_roleVoices)
        if (auto v = conversion::parseVoiceId(id))
            neural = neural || v->engine == conversion::VoiceEngine::Neural;
    m_parameters->showNeuralVoiceChosen(neural);
}

void MainWindow::downloadVoice() {
    if (!m_services.voices) return;
    // The download ends later, and the window may be closed by then. QPointer turns null when the
    // window is destroyed, so the callback can tell and leave without touching it.
    QPointer<MainWindow> self(this);
    startVoiceDownload(this, *m_services.voices, m_voicesDir, [self](const QString& m, bool ok) {
        if (!self) return;
        self->showStatus(m);
        if (ok) self->refreshVoiceList();
    });
}

void MainWindow::tellAboutNeuralVoices() {
    if (!m_services.voices) return;
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix. The first Russian neural voice found is the one named, and the advice to download is
    // given only if there is none.
    for (const conversion::VoiceEntry& v : m_voiceList)
        if (v.engine == conversion::VoiceEngine::Neural && v.id.rfind("piper:ru_", 0) == 0) {
            showStatus(QStringLiteral("Установлен русский нейросетевой голос «%1»: выберите его в "
                                      "списке голосов на вкладке «Параметры» — он звучит "
                                      "естественнее голосов eSpeak NG")
                           .arg(q(v.shownName)));
            return;
        }
    showStatus(
        QStringLiteral("Есть русский нейросетевой голос, звучащий естественнее голосов "
                       "eSpeak NG: кнопка «Скачать голос…» на вкладке «Параметры» скачивает "
                       "его, затем выберите его в списке голосов"));
}

void MainWindow::speakTestPhrase() {
    // The starting value also covers a window without an engine, which then gives the same answer
    // as an engine without voices.
    settings::TestPhrasePress press = settings::TestPhrasePress::NoVoice;
    try {
        if (m_services.engine)
            press = settings::pressTestPhrase(*m_services.engine, jobParameters());
    } catch (const Error& err) {
        showStatus(q(err.what()));
        return;
    }
    switch (press) {
        case settings::TestPhrasePress::NoVoice:
            showStatus(QStringLiteral("Нет ни одного голоса: тестовую фразу произнести нечем"));
            return;
        case settings::TestPhrasePress::Stopped:
            // Nothing is left speaking whose errors would have to be collected, so the polling
            // ends with the phrase.
            m_engineErrors.stop();
            showStatus(QStringLiteral("Тестовая фраза остановлена"));
            return;
        case settings::TestPhrasePress::Queued:
            m_engineErrors.start();  // its failures come in the background
            return;
    }
}

void MainWindow::checkEngineError() {
    conversion::SpeechEngine* e = m_services.engine;
    // Once a run is under way the timer ends itself and does not call takeError, so errors of the
    // book's speech are left for the run to deal with.
    if (!e || m_run->running()) {
        m_engineErrors.stop();
        return;
    }
    const std::string err = e->takeError();
    if (!err.empty()) showStatus(q(err));
    if (e->pending() == 0) m_engineErrors.stop();
}

bool MainWindow::runInProgress() const {
    return m_run->running();
}

// A run begins: its lines start afresh, so an earlier message is not left standing over it.
void MainWindow::clearForRun() {
    m_library->cmdOpenFolder->hide();
    // The matching call that switches the controls on again hangs on runEnds, so each runBegins
    // has to be followed by it, or the start buttons stay grey.
    setRunControlsEnabled(false);
    m_engineErrors.stop();
    m_library->statusBox->clear();
    // The live line went with the cleared box, so the next live status must not look for one to
    // replace.
    m_liveLine = false;
    statusBar()->clearMessage();
    m_library->RunSummary->hide();
    m_library->ResumeOffer->hide();
}

void MainWindow::startConversion() {
    m_run->start();
}

// The end of a run: the book's folder, its MP3 files and how long they play together (the
// run's summary, as vocarta-cli prints it).
void MainWindow::showRunSummary(const std::string& bookFolder, int files, double seconds) {
    // The chapters are looked up from the finished book's folder. No lines means that the summary
    // leaves out the count of chapters and the tooltip holds the folder alone.
    const std::vector<std::string> chapters = tagging::chapterSummaryLines(bookFolder);
    // Twelve files and three chapters read "Готово: 12 файлов MP3, общая длительность …, 3 главы —
    // в папке «…»".
    QString summary =
        QStringLiteral("Готово: %1 MP3, общая длительность %2")
            .arg(q(text::countRu(files, "файл", "файла", "файлов")), clockText(seconds));
    if (!chapters.empty())
        summary += QStringLiteral(", %1").arg(
            q(text::countRu(static_cast<std::int64_t>(chapters.size()), "глава", "главы", "глав")));
    summary += QStringLiteral(" — в папке «%1»").arg(QDir::toNativeSeparators(q(bookFolder)));
    m_library->RunSummaryText->setText(summary);
    QString tip = q(bookFolder);
    if (!chapters.empty()) {
        // Where each chapter begins: in the status box below, and over the summary.
        QString list = QStringLiteral("Главы:");
        for (const std::string& line : chapters) list += QStringLiteral("\n  ") + q(line);
        showStatus(list);
        tip += QStringLiteral("\n") + list;
    }
    m_library->RunSummaryText->setToolTip(tip);
    m_library->RunSummary->show();
    // The book is done, so both bars are moved to their end wherever the last count left them.
    for (QProgressBar* bar : {m_library->bookProgressBar, m_library->chunkProgressBar})
        bar->setValue(bar->maximum());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // mayClose has the say while a run goes on. Ignoring the event keeps the window open, and its
    // place is stored only when it really closes.
    if (!m_run->mayClose()) {
        event->ignore();
        return;
    }
    saveWindowPlace();
    QMainWindow::closeEvent(event);
}

// The window's size and place are the user's, kept between runs of the program.
void MainWindow::saveWindowPlace() {
    QSettings place = windowPlace(m_places.windowStateFile);
    place.setValue(QStringLiteral("geometry"), saveGeometry());
}

void MainWindow::restoreWindowPlace() {
    const QSettings place = windowPlace(m_places.windowStateFile);
    const QByteArray g = place.value(QStringLiteral("geometry")).toByteArray();
    // Nothing is stored before the first close, and the size set in the constructor then stays in
    // force.
    if (!g.isEmpty()) restoreGeometry(g);
}

}  // namespace vocarta::window
