// The window program: the core services, the speech engine and the window, then the
// event loop. Nothing is computed here.
#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/process_runner_posix.h"
#include "platform/system_shutdown.h"
#include "settings/default_dictionary.h"
#include "settings/places.h"
#include "speech/speak_worker.h"
#include "speech/voice_list.h"
#include "speech/worker_speech_engine.h"
#include "speech/worker_speech_pool.h"
#include "text/error.h"
#include "window/main_window.h"
#include "window/screenshot.h"

namespace {

const char* const kHelp =
    "Использование: vocarta [КНИГА] [--settings ФАЙЛ]\n"
    "\n"
    "Окно Vocarta: русская книга (TXT, FB2, FB2.ZIP, EPUB, HTML, XHTML) становится аудиокнигой\n"
    "из пронумерованных MP3-файлов.\n"
    "\n"
    "  КНИГА        открыть эту книгу в окне сразу (на вкладке «Библиотека»)\n"
    "  --settings ФАЙЛ  читать и сохранять настройки в этом файле\n"
    "  -h, --help   показать эту справку и выйти\n"
    "\n"
    "Настройки окна: Vocarta.ini текущей папки, если он там есть, иначе\n"
    "$XDG_CONFIG_HOME/vocarta/Vocarta.ini (~/.config/vocarta/). Какая книга озвучивалась\n"
    "последней и где остановилась (Vocarta.tmp), размер окна и недавние книги —\n"
    "в $XDG_STATE_HOME/vocarta/ (~/.local/state/vocarta/), а при Vocarta.ini в текущей\n"
    "папке — Vocarta.tmp рядом с ним. При первом запуске окно спрашивает, куда складывать\n"
    "аудиокниги (предлагает ~/Аудиокниги). Озвучка без окна: vocarta-cli --help.\n";

}  // namespace

int main(int argc, char** argv) {
    // Started again by the program itself to speak chunks in parallel: no window.
    if (argc == 2 && std::string(argv[1]) == vocarta::speech::kSpeakWorkerArgument)
        return vocarta::speech::runSpeakWorker();
    // Help needs no window (nor a display to open one on).
    std::string settingsFile;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--help") == 0 || std::strcmp(argv[k], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (std::strcmp(argv[k], "--settings") == 0) {
            if (k + 1 >= argc || !*argv[k + 1]) {
                std::fputs("vocarta: параметру --settings нужен файл настроек\n", stderr);
                return 2;
            }
            settingsFile = argv[++k];
        }
    }
    QApplication app(argc, argv);

    std::unique_ptr<vocarta::speech::WorkerSpeechEngine> engine;
    QString engineProblem;
    try {
        // The speak buttons and the test phrase are spoken by a speaking process of its own.
        engine = std::make_unique<vocarta::speech::WorkerSpeechEngine>();
    } catch (const vocarta::Error& e) {
        engineProblem = QString::fromStdString(e.what());
    }
    vocarta::platform::PosixProcessRunner runner;
    // While systemctl answers, the window still draws itself.
    vocarta::platform::SystemShutdown shutdown(
        runner, [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });

    vocarta::speech::WorkerSpeechPool pool;

    // The voice list adds the neural voices of the voices folder to eSpeak's.
    std::unique_ptr<vocarta::speech::InstalledVoices> voices;
    if (engine) voices = std::make_unique<vocarta::speech::InstalledVoices>(*engine);

    vocarta::window::WindowServices services{engine.get(), &runner, &shutdown, &pool};
    services.voices = voices.get();
    const vocarta::settings::Places places = vocarta::settings::userPlaces(settingsFile);
    services.places = &places;
    vocarta::window::MainWindow window(services);
    window.preselectDictionary(vocarta::settings::defaultDictionaryPath());
    if (!engineProblem.isEmpty()) window.showStatus(engineProblem);
    QObject::connect(&window, &vocarta::window::MainWindow::quitRequested, &app,
                     &QApplication::quit, Qt::QueuedConnection);

    QStringList args = app.arguments();
    if (const auto s = args.indexOf(QStringLiteral("--settings")); s > 0) args.remove(s, 2);
    // A book handed over by the file manager or the command line («vocarta %f»).
    if (args.size() > 1 && !args[1].startsWith(QLatin1Char('-'))) window.openBookFile(args[1]);

    // Hidden option for the documentation: --screenshot-tab N FILE [BOOK [DICTIONARY]].
    const int k = static_cast<int>(args.indexOf(QStringLiteral("--screenshot-tab")));
    if (k >= 0 && k + 2 < args.size())
        return vocarta::window::saveTabScreenshot(window, args[k + 1].toInt(), args[k + 2],
                                                  args.value(k + 3), args.value(k + 4))
                   ? 0
                   : 1;

    // And of a run: --screenshot-run WORKING DONE BOOK.
    const int r = static_cast<int>(args.indexOf(QStringLiteral("--screenshot-run")));
    if (r >= 0 && r + 3 < args.size())
        return vocarta::window::saveRunScreenshots(window, args[r + 1], args[r + 2], args[r + 3])
                   ? 0
                   : 1;

    // And of the menu: --screenshot-menu FILE [BOOK].
    const int m = static_cast<int>(args.indexOf(QStringLiteral("--screenshot-menu")));
    if (m >= 0 && m + 1 < args.size())
        return vocarta::window::saveMenuScreenshot(window, args[m + 1], args.value(m + 2)) ? 0 : 1;

    // And of the first start's question: --screenshot-first-start FILE.
    const int f = static_cast<int>(args.indexOf(QStringLiteral("--screenshot-first-start")));
    if (f >= 0 && f + 1 < args.size())
        return vocarta::window::saveFirstStartScreenshot(window, args[f + 1]) ? 0 : 1;

    window.show();
    // Where audiobooks go, asked once the window is on screen.
    QTimer::singleShot(0, &window, &vocarta::window::MainWindow::askForBooksFolder);
    return app.exec();
}
