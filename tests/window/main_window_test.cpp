// The window driven by objectName, offscreen: captions, book selection, recoding, settings,
// voices, the test phrase and the text side of a run.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "support/test_support.h"
#include "window/library_tab.h"
#include "window/main_window.h"
#include "window/picker.h"
#include "window_test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;
using window::MainWindow;

class WindowTest : public ::testing::Test {
  protected:
    WindowTest() : cwd(dir.path()) { qtApp(); }

    std::unique_ptr<MainWindow> makeWindow(conversion::SpeechEngine* e) {
        auto w = std::make_unique<MainWindow>(window::WindowServices{e, nullptr, &shutdown});
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    QString statusText(MainWindow& w) { return child<QPlainTextEdit>(w, "Text18")->toPlainText(); }

    TempDir dir;
    ScopedCwd cwd;
    ScriptedEngine engine;
    FakeShutdown shutdown;
};

struct Caption {
    const char* name;
    const char* property;  // "text", "title" or "toolTip"
    const char* expected;
};

TEST_F(WindowTest, EveryCaptionAndToolTipIsExact) {
    auto w = makeWindow(&engine);
    const Caption table[] = {
        {"Frame1", "title", "Откуда брать тексты?"},
        {"Frame1", "toolTip", "Текст должен быть в кодировке Кирилица для Windows"},
        {"Label5", "text", "Размер файла"},
        {"Text2", "toolTip", "Здесь будет указан размер выделенного файла"},
        {"Frame16", "title", "время звучания"},
        {"Text4", "text", "00"},
        {"Label11", "text", "час"},
        {"Frame12", "title", "Дополнительная обработка файла"},
        {"Command7", "text", "УДАЛИТЬ"},
        {"Command7", "toolTip", "Удалить файл из библиотеки!!!"},
        {"Label9", "text",
         "          укажите                      кодировку             исходного файла"},
        {"Command11", "text", "DOS"},
        {"Command18", "text", "KOI"},
        {"Command19", "text", "ISO"},
        {"Command20", "text", "Перекодировать файл"},
        {"Command20", "toolTip", "Записать новый файл в виндусовой кодировке"},
        {"Frame15", "title", ""},
        {"Command1", "text", "Начать обработку текстового файла"},
        {"Command1", "toolTip", "Начать обработку текста"},
        {"Frame4", "title", "мультисессия"},
        {"Command21", "text", "Продолжить сеанс"},
        {"Command10", "text", "Закончить сеанс"},
        {"Command10", "toolTip", "Прервать обработку до следующего раза"},
        {"Frame11", "title", "настройки"},
        {"Command6", "text", "Сохранить"},
        {"Command6", "toolTip", "Сохранить настройки"},
        {"Command4", "text", "ЗАГРУЗИТЬ"},
        {"Command4", "toolTip", "Загрузить ранее сохраненную конфигурацию"},
        {"Label3", "text", "текущий блок"},
        {"Check2", "text", "Обрезать хвосты"},
        {"Check2", "toolTip", "Однократное \"Конец блока ...\""},
        {"Check1", "text", "Сворачивать при работе"},
        {"Check1", "toolTip", "Минимизировать окно программы после  запуска обработки файла"},
        {"Check3", "text", "После выполнения выключить компьютер"},
        {"Check5", "text", "Удалять WAV"},
        {"Check6", "text", "Удалять TXT"},
        {"CheckNormalise", "text", "Читать числа и сокращения"},
        {"Frame2", "title", "Голосовые параметры"},
        {"lstEngine", "toolTip", "Укажите здесь каким голосом озвучить текст"},
        {"Frame7", "title", "Дополнительная обработка текста"},
        {"паузы", "title", "паузы в конце абзаца"},
        {"паузы", "toolTip",
         "Добавлять или нет паузы по 0,5 секунды в конце абзацев? (по умолчанию - \\pau=500\\)"},
        {"Label4", "text", "Размер кусочков"},
        {"Slider1", "toolTip", "Примерная длительность фрагмента в минутах"},
        {"Check4", "text", "Единым   файлом"},
        {"Check4", "toolTip", "Только обработка текста (без озвучки)"},
        {"Frame9", "title", "Анализ диалогов"},
        {"Frame13", "title", "Скорость речи"},
        {"Frame14", "title", "Высота голоса"},
        {"Label6", "text", "Простое повествование"},
        {"Label7", "text", "Прямая речь в диалогах"},
        {"Label8", "text", "Авторские замечания в диалогах"},
        {"Command22", "toolTip", "Произнести тестовую фразу с заданными параметрами"},
        {"Frame10", "title", "Параметры командной строки Lame"},
        {"Text3", "toolTip", "Здесь Вы можете поменять параметры Lame"},
        {"Text3", "text", " -b32 -m m -h --scale 3 --lowpass 6 --strictly-enforce-ISO "},
        {"Frame3", "title", "Рабочий каталог"},
        {"Frame3", "toolTip",
         "Здесь будет сформированы *.bat файл и папка  с названиями идентичными обрабатываемому "
         "файлу "},
        {"Frame8", "title", "Предварительные установки"},
        {"Command3", "text", "загрузить настройки"},
        {"Command3", "toolTip", "Загрузить ранее сохраненные пути и настройки Lame"},
        {"Command2", "text", "сохранить настройки"},
        {"Command2", "toolTip", "Сохранить настройки"},
        {"Frame5", "title", "Где MP3 компрессор Lame?"},
        {"Frame5", "toolTip", "Укажите на программу Lame.exe"},
        {"Frame6", "title", "Какой использовать словарь?"},
        {"Frame6", "toolTip", "Выделите словарь"},
    };
    for (const Caption& c : table) {
        QWidget* widget = w->findChild<QWidget*>(QString::fromUtf8(c.name));
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_EQ(widget->property(c.property).toString().toStdString(), c.expected)
            << c.name << "." << c.property;
    }
    // Every control of the tables exists under its designer name.
    for (const char* name :
         {"Drive1",  "Dir1",    "File1",   "List1",    "ProgressBar1", "ProgressBar2", "Text17",
          "Text18",  "Slider2", "Slider3", "Slider7",  "Slider4",      "Slider5",      "Slider6",
          "Slider8", "Drive2",  "Dir2",    "Drive4",   "Dir4",         "File4",        "Drive5",
          "Dir5",    "File5",   "Label1",  "Picture1", "Image1",       "Jobs"})
        EXPECT_NE(w->findChild<QWidget*>(QString::fromUtf8(name)), nullptr) << name;

    EXPECT_EQ(w->windowTitle(), QStringLiteral("Vocarta"));
    QTabWidget* tabs = child<QTabWidget>(*w, "SSTab1");
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Библиотека"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Параметры"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Пути"));
    EXPECT_EQ(tabs->tabText(3), QStringLiteral("Словарь"));
    EXPECT_EQ(tabs->currentIndex(), 2);
    // The version comes from the build: the project's version in CMakeLists.txt.
    const std::string cmake = readFile(std::string(VOCARTA_SOURCE_DIR) + "/CMakeLists.txt");
    const auto at = cmake.find("VERSION ", cmake.find("project(Vocarta"));
    ASSERT_NE(at, std::string::npos);
    const std::string version = cmake.substr(at + 8, cmake.find_first_of(" )", at + 8) - at - 8);
    EXPECT_EQ(child<QLabel>(*w, "Label1")->text().toStdString(), "Версия " + version);
}

TEST_F(WindowTest, DefaultsAndSlidersShowTheirValues) {
    auto w = makeWindow(&engine);
    const conversion::JobParameters d;
    const conversion::JobParameters p = w->jobParameters();
    EXPECT_EQ(p.encoderOptions, d.encoderOptions);
    EXPECT_EQ(p.chunkMinutes, 15);
    EXPECT_EQ(p.narrationSpeed, 136);
    EXPECT_EQ(p.speechSpeed, 150);
    EXPECT_EQ(p.authorSpeed, 136);
    EXPECT_EQ(p.narrationPitch, 100);
    EXPECT_EQ(p.speechPitch, 130);
    EXPECT_EQ(p.authorPitch, 90);
    EXPECT_EQ(p.paragraphPause, 500);
    EXPECT_TRUE(p.trimTails && p.deleteWav && p.deleteTxt);
    EXPECT_FALSE(p.minimise || p.shutDown || p.textOnly);
    EXPECT_EQ(p.jobs, std::clamp(QThread::idealThreadCount(), 1, 64));
    EXPECT_EQ(w->workPicker()->folder().toStdString(), fs::current_path().string());
    EXPECT_EQ(w->libraryPicker()->folder().toStdString(), fs::current_path().string());

    QSlider* s = child<QSlider>(*w, "Slider3");
    s->setValue(175);
    EXPECT_EQ(child<QLabel>(*w, "Slider3Value")->text(), QStringLiteral("175"));
}

TEST_F(WindowTest, NothingIsCutOffAtTheDesignSize) {
    auto w = makeWindow(&engine);
    w->resize(800, 538);
    QTabWidget* tabs = child<QTabWidget>(*w, "SSTab1");
    for (int t = 0; t < 4; ++t) {
        tabs->setCurrentIndex(t);
        QCoreApplication::processEvents();
        // Below the tabs other than "Библиотека" a line repeats the status box's latest.
        EXPECT_EQ(child<QWidget>(*w, "StatusBar")->isVisible(), t != 0) << "tab " << t;
        const QSize min = tabs->widget(t)->minimumSizeHint();
        EXPECT_LE(min.width(), tabs->widget(t)->width()) << "tab " << t;
        EXPECT_LE(min.height(), tabs->widget(t)->height()) << "tab " << t;
    }
    EXPECT_LE(w->minimumSizeHint().width(), 800);
    EXPECT_LE(w->minimumSizeHint().height(), 538);
    // The overlap frame of the complex check fits in too.
    tabs->setCurrentIndex(3);
    child<QWidget>(*w, "Frame17")->show();
    QCoreApplication::processEvents();
    EXPECT_LE(w->minimumSizeHint().height(), 538);
    EXPECT_LE(w->minimumSizeHint().width(), 800);
}

// A cp1251 book of `lines` numbered lines.
std::string writeBook(const TempDir& d, const std::string& name, int lines) {
    std::vector<std::string> text;
    for (int k = 1; k <= lines; ++k) text.push_back("Строка номер " + std::to_string(k) + ".");
    const std::string path = d.file(name);
    writeCp1251Lines(path, text);
    return path;
}

TEST_F(WindowTest, BookClickFillsPreviewSizeEstimateAndCaption) {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    TempDir lib;
    const std::string path = writeBook(lib, "Война и мир.txt", 250);
    auto w = makeWindow(&engine);
    w->libraryPicker()->setFolder(QString::fromStdString(lib.str()));
    ASSERT_TRUE(clickItem(child<QListWidget>(*w, "File1"), QStringLiteral("Война и мир.txt")));

    EXPECT_EQ(w->proizvedenie(), path);
    EXPECT_EQ(w->nazvanie(), "Война и мир");
    EXPECT_EQ(child<QPushButton>(*w, "Command20")->text(),
              QStringLiteral("Записать Война и мир.WIN"));
    QListWidget* preview = child<QListWidget>(*w, "List1");
    ASSERT_EQ(preview->count(), 100);
    EXPECT_EQ(preview->item(0)->text(), QStringLiteral("Строка номер 1."));
    EXPECT_EQ(preview->item(99)->text(), QStringLiteral("Строка номер 100."));
    const auto size = fs::file_size(path);
    EXPECT_EQ(child<QLineEdit>(*w, "Text2")->text(), QString::number(size));
    const QString estimate = child<QLineEdit>(*w, "Text4")->text();
    EXPECT_TRUE(estimate.startsWith(QStringLiteral("0,"))) << estimate.toStdString();
    EXPECT_NEAR(QLocale().toDouble(estimate), double(size) / 422 / 130, 1e-9);
    EXPECT_EQ(child<QProgressBar>(*w, "ProgressBar1")->maximum(), static_cast<int>(size));
    EXPECT_EQ(child<QProgressBar>(*w, "ProgressBar1")->value(), 0);
    // A plain cp1251 book gets no code page note.
    EXPECT_FALSE(statusText(*w).contains(QStringLiteral("похоже")));
    QLocale::setDefault(QLocale::c());
}

TEST_F(WindowTest, RecodingPreviewWriteAndDelete) {
    TempDir lib;
    // "Привет" in KOI8-R.
    writeFile(lib.file("koi.txt"), std::string("\xf0\xd2\xc9\xd7\xc5\xd4, \xcd\xc9\xd2!\r\n"));
    auto w = makeWindow(&engine);
    w->libraryPicker()->setFolder(QString::fromStdString(lib.str()));
    QListWidget* files = child<QListWidget>(*w, "File1");
    ASSERT_TRUE(clickItem(files, QStringLiteral("koi.txt")));
    EXPECT_TRUE(statusText(*w).contains(QStringLiteral("KOI8-R"))) << statusText(*w).toStdString();

    // Writing before a code page was chosen is refused with a message, nothing is written.
    QTest::mouseClick(child<QPushButton>(*w, "Command20"), Qt::LeftButton);
    EXPECT_FALSE(fs::exists(lib.file("koi.win")));

    QTest::mouseClick(child<QPushButton>(*w, "Command18"), Qt::LeftButton);
    QListWidget* preview = child<QListWidget>(*w, "List1");
    ASSERT_EQ(preview->count(), 1);
    EXPECT_EQ(preview->item(0)->text(), QStringLiteral("Привет, мир!"));
    QTest::mouseClick(child<QPushButton>(*w, "Command20"), Qt::LeftButton);
    ASSERT_TRUE(fs::exists(lib.file("koi.win")));
    EXPECT_EQ(readCp1251Lines(lib.file("koi.win")), std::vector<std::string>{"Привет, мир!"});
    EXPECT_FALSE(files->findItems(QStringLiteral("koi.win"), Qt::MatchExactly).isEmpty());

    // УДАЛИТЬ removes the current book from disk and list; the preview stays.
    QTest::mouseClick(child<QPushButton>(*w, "Command7"), Qt::LeftButton);
    EXPECT_FALSE(fs::exists(lib.file("koi.txt")));
    EXPECT_TRUE(files->findItems(QStringLiteral("koi.txt"), Qt::MatchExactly).isEmpty());
    EXPECT_EQ(preview->count(), 1);
    // A second click finds nothing to delete and says so, without harm.
    QTest::mouseClick(child<QPushButton>(*w, "Command7"), Qt::LeftButton);
    EXPECT_TRUE(fs::exists(lib.file("koi.win")));
}

TEST_F(WindowTest, PickersCascadeAndFilter) {
    TempDir d;
    fs::create_directories(d.path() / "sub" / "deeper");
    writeFile(d.file("sub/lame"), "#!/bin/sh\n");
    fs::permissions(d.file("sub/lame"), fs::perms::owner_all);
    writeFile(d.file("sub/readme.txt"), "x");
    writeFile(d.file("sub/words.dic"), "x");
    auto w = makeWindow(&engine);
    w->encoderPicker()->setFolder(QString::fromStdString(d.file("sub")));
    QListWidget* enc = child<QListWidget>(*w, "File4");
    ASSERT_EQ(enc->count(), 1);
    EXPECT_EQ(enc->item(0)->text(), QStringLiteral("lame"));
    w->dictionaryPicker()->setFolder(QString::fromStdString(d.file("sub")));
    QListWidget* dic = child<QListWidget>(*w, "File5");
    ASSERT_EQ(dic->count(), 1);
    EXPECT_EQ(dic->item(0)->text(), QStringLiteral("words.dic"));
    // A file that came later shows after a click on the folder shown (the highlighted one).
    writeFile(d.file("sub/more.dic"), "x");
    QListWidget* dicDirs = child<QListWidget>(*w, "Dir5");
    ASSERT_NE(dicDirs->currentItem(), nullptr);
    QTest::mouseClick(dicDirs->viewport(), Qt::LeftButton, {},
                      dicDirs->visualItemRect(dicDirs->currentItem()).center());
    EXPECT_EQ(dic->count(), 2);
    // The folder list shows the way up and the subfolders; a click opens one.
    QListWidget* dirs = child<QListWidget>(*w, "Dir4");
    bool sawDeeper = false;
    for (int k = 0; k < dirs->count(); ++k)
        if (dirs->item(k)->text().trimmed() == QStringLiteral("deeper")) {
            QTest::mouseClick(dirs->viewport(), Qt::LeftButton, {},
                              dirs->visualItemRect(dirs->item(k)).center());
            sawDeeper = true;
            break;
        }
    ASSERT_TRUE(sawDeeper);
    EXPECT_EQ(w->encoderPicker()->folder().toStdString(), d.file("sub/deeper"));
    EXPECT_EQ(enc->count(), 0);
    // A folder that is gone keeps the picker usable and says so.
    w->encoderPicker()->setFolder(QString::fromStdString(d.file("gone")));
    EXPECT_TRUE(statusText(*w).contains(QStringLiteral("gone")));
    w->encoderPicker()->setFolder(QString::fromStdString(d.file("sub")));
    EXPECT_EQ(enc->count(), 1);
    // Choosing a drive from code cascades like the user's choice: back to the folder that
    // drive showed last, files included. A drive that is not there is reported.
    const QString drive = w->encoderPicker()->drive();
    w->encoderPicker()->setDrive(drive);
    EXPECT_EQ(w->encoderPicker()->folder().toStdString(), d.file("sub"));
    EXPECT_EQ(enc->count(), 1);
    w->encoderPicker()->setDrive(QStringLiteral("/no/such/drive"));
    EXPECT_TRUE(statusText(*w).contains(QStringLiteral("/no/such/drive")));
    EXPECT_EQ(w->encoderPicker()->drive(), drive);
}

TEST_F(WindowTest, SettingsRoundTrip) {
    TempDir work;
    const fs::path odd = work.path() / "a=b папка";
    fs::create_directories(odd);
    writeFile((odd / "lame").string(), "#!/bin/sh\n");
    fs::permissions(odd / "lame", fs::perms::owner_all);
    writeCp1251Lines((odd / "my.dic").string(), {"кот=к<от"});
    {
        auto w = makeWindow(&engine);
        w->workPicker()->setFolder(QString::fromStdString(odd.string()));
        w->encoderPicker()->setFolder(QString::fromStdString(odd.string()));
        ASSERT_TRUE(clickItem(child<QListWidget>(*w, "File4"), QStringLiteral("lame")));
        w->dictionaryPicker()->setFolder(QString::fromStdString(odd.string()));
        ASSERT_TRUE(clickItem(child<QListWidget>(*w, "File5"), QStringLiteral("my.dic")));
        w->libraryPicker()->setFolder(QString::fromStdString(work.str()));
        child<QLineEdit>(*w, "Text3")->setText(QStringLiteral("  -b 64 =x  "));
        child<QSlider>(*w, "Slider1")->setValue(3);
        child<QSlider>(*w, "Slider2")->setValue(140);
        child<QSlider>(*w, "Slider3")->setValue(160);
        child<QSlider>(*w, "Slider7")->setValue(170);
        child<QSlider>(*w, "Slider4")->setValue(80);
        child<QSlider>(*w, "Slider5")->setValue(150);
        child<QSlider>(*w, "Slider6")->setValue(180);
        child<QSlider>(*w, "Slider8")->setValue(200);
        child<QCheckBox>(*w, "Check2")->setChecked(false);
        child<QCheckBox>(*w, "Check4")->setChecked(true);
        child<QCheckBox>(*w, "Check1")->setChecked(true);
        child<QCheckBox>(*w, "Check3")->setChecked(true);
        child<QCheckBox>(*w, "Check5")->setChecked(false);
        child<QCheckBox>(*w, "Check6")->setChecked(false);
        child<QCheckBox>(*w, "CheckNormalise")->setChecked(false);
        child<QSpinBox>(*w, "Jobs")->setValue(3);
        ASSERT_TRUE(clickItem(child<QListWidget>(*w, "lstEngine"), QStringLiteral("Третий")));
        QTest::mouseClick(child<QPushButton>(*w, "Command2"), Qt::LeftButton);
    }
    ASSERT_TRUE(fs::exists("Vocarta.ini"));

    ScriptedEngine other;
    auto w = makeWindow(&other);
    EXPECT_EQ(other.selected, 1);
    QTest::mouseClick(child<QPushButton>(*w, "Command4"), Qt::LeftButton);
    const conversion::JobParameters p = w->jobParameters();
    EXPECT_EQ(p.workFolder, odd.string());
    EXPECT_EQ(p.encoderPath, (odd / "lame").string());
    EXPECT_EQ(p.encoderOptions, "  -b 64 =x  ");
    EXPECT_EQ(p.chunkMinutes, 3);
    EXPECT_EQ(p.narrationSpeed, 140);
    EXPECT_EQ(p.speechSpeed, 160);
    EXPECT_EQ(p.authorSpeed, 170);
    EXPECT_EQ(p.narrationPitch, 80);
    EXPECT_EQ(p.speechPitch, 150);
    EXPECT_EQ(p.authorPitch, 180);
    EXPECT_EQ(p.paragraphPause, 200);
    EXPECT_FALSE(p.trimTails);
    EXPECT_TRUE(p.textOnly && p.minimise && p.shutDown);
    EXPECT_FALSE(p.deleteWav || p.deleteTxt || p.normalise);
    EXPECT_EQ(p.jobs, 3);
    EXPECT_EQ(w->voice(), "2");
    // Engine voice + 1 is chosen, the list keeps its first entry highlighted.
    EXPECT_EQ(other.selected, 3);
    EXPECT_EQ(child<QListWidget>(*w, "lstEngine")->currentRow(), 0);
    EXPECT_EQ(w->dictionaryPicker()->selectedFile(), QStringLiteral("my.dic"));
    EXPECT_EQ(w->dictionary().dicItem(), 1);
    EXPECT_EQ(w->libraryPicker()->folder().toStdString(), work.str());
    EXPECT_EQ(statusText(*w), QString());
}

TEST_F(WindowTest, BadOrMissingSettingsFileIsReported) {
    auto w = makeWindow(&engine);
    QTest::mouseClick(child<QPushButton>(*w, "Command3"), Qt::LeftButton);
    EXPECT_TRUE(statusText(*w).contains(QStringLiteral("не найден")))
        << statusText(*w).toStdString();
    EXPECT_FALSE(fs::exists("Vocarta.ini"));  // nothing is saved back

    writeCp1251Lines("Vocarta.ini", {"Рабочий дисковод =/", "Рабочий каталог =" + dir.str()});
    child<QSlider>(*w, "Slider1")->setValue(7);
    QTest::mouseClick(child<QPushButton>(*w, "Command4"), Qt::LeftButton);
    EXPECT_TRUE(statusText(*w).contains(QStringLiteral("строк"))) << statusText(*w).toStdString();
    EXPECT_EQ(child<QSlider>(*w, "Slider1")->value(), 7);  // lines not in the file keep values
}

TEST_F(WindowTest, DictionaryPickerClickLoadsAndMergeIsHonoured) {
    TempDir d;
    writeCp1251Lines(d.file("one.dic"), {"кот=к<от", "пёс=п<ёс"});
    writeCp1251Lines(d.file("two.dic"), {"дом=д<ом"});
    auto w = makeWindow(&engine);
    w->dictionaryPicker()->setFolder(QString::fromStdString(d.str()));
    QListWidget* files = child<QListWidget>(*w, "File5");
    ASSERT_TRUE(clickItem(files, QStringLiteral("one.dic")));
    EXPECT_EQ(w->dictionary().dicItem(), 2);
    EXPECT_EQ(child<QLineEdit>(*w, "Text16")->text(), QStringLiteral("2"));
    ASSERT_TRUE(clickItem(files, QStringLiteral("two.dic")));
    EXPECT_EQ(w->dictionary().dicItem(), 1);  // a load replaces what was there
    child<QCheckBox>(*w, "Check7")->setChecked(true);
    ASSERT_TRUE(clickItem(files, QStringLiteral("one.dic")));
    EXPECT_EQ(w->dictionary().dicItem(), 3);  // "Объединять словари": it joins
    EXPECT_EQ(child<QLineEdit>(*w, "Text16")->text(), QStringLiteral("3"));
}

TEST_F(WindowTest, EngineListChoosesAndSetsVoice) {
    auto w = makeWindow(&engine);
    QListWidget* list = child<QListWidget>(*w, "lstEngine");
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(3)->text(), QStringLiteral("Четвёртый"));
    EXPECT_EQ(engine.selected, 1);
    EXPECT_EQ(w->voice(), "0");
    ASSERT_TRUE(clickItem(list, QStringLiteral("Третий")));
    EXPECT_EQ(engine.selected, 3);
    EXPECT_EQ(w->voice(), "2");
}

TEST_F(WindowTest, NoEngineLeavesTheListAndVoiceEmpty) {
    ScriptedEngine none(std::vector<std::string>{});
    auto w = makeWindow(&none);
    EXPECT_EQ(child<QListWidget>(*w, "lstEngine")->count(), 0);
    EXPECT_EQ(w->voice(), "");
    QTest::mouseClick(child<QPushButton>(*w, "Command22"), Qt::LeftButton);
    EXPECT_TRUE(none.spoken.empty());
    EXPECT_TRUE(statusText(*w).contains(QStringLiteral("голоса")));
    // Without an engine at all (it could not be started) the tester says so too.
    auto bare = makeWindow(nullptr);
    child<QLineEdit>(*bare, "Text6")->setText(QStringLiteral("кот"));
    QTest::mouseClick(child<QPushButton>(*bare, "Command5"), Qt::LeftButton);
    EXPECT_TRUE(statusText(*bare).contains(QStringLiteral("произнести нечем")));
}

TEST_F(WindowTest, TestPhraseQueuesTheFiveTextsToTheLoudspeaker) {
    auto w = makeWindow(&engine);
    child<QSlider>(*w, "Slider8")->setValue(300);
    engine.output = "/somewhere/0007.wav";  // as the last chunk left it
    QTest::mouseClick(child<QPushButton>(*w, "Command22"), Qt::LeftButton);
    const std::vector<std::string> expected = {
        "\\pit=100\\.\\Spd=136\\.\\pau=0\\. По<сле того<, как бы<ли сде<ланы все необходи<мые "
        "измене<ния решено< было прове<рить результа<т.",
        "\\pit=130\\.\\Spd=150\\.\\pau=300\\. Ну и как? Вы удовлетворены полученным результатом?",
        "\\pit=90\\.\\Spd=136\\.\\pau=300\\. Сказал компьютер своим скрипучим голосом ",
        "\\pit=130\\.\\Spd=150\\.\\pau=300\\. Если удовлетворены, то можете сохранить настройки.",
        "\\pit=100\\.\\Spd=136\\.\\pau=300\\. И после этого пользователю ничего не оставалось, как "
        "согласиться с компьютером, потому что он знал, что с таким голосовым движком лучшего "
        "результата добиться нельзя!",
    };
    ASSERT_EQ(engine.spoken.size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(utf8(engine.spoken[k]), expected[k]) << k;
        EXPECT_EQ(engine.outputs[k], "") << "text " << k << " went to a file";
    }
    // No audio device: the engine's background failure reaches the status box.
    engine.error = "Нет звукового устройства";
    QTest::mouseClick(child<QPushButton>(*w, "Command22"), Qt::LeftButton);
    EXPECT_EQ(engine.spoken.size(), 10u);
    QTRY_VERIFY_WITH_TIMEOUT(statusText(*w).contains(QStringLiteral("Нет звукового устройства")),
                             3000);
}

// What the window speaks is said as a reader says it while CheckNormalise is on.
TEST_F(WindowTest, CheckNormaliseSwitchesNormalisingOfWhatIsSpoken) {
    auto w = makeWindow(&engine);
    EXPECT_TRUE(child<QCheckBox>(*w, "CheckNormalise")->isChecked());
    w->tabs()->setCurrentIndex(3);
    child<QLineEdit>(*w, "Text6")->setText(QStringLiteral("Глава XII"));
    QTest::mouseClick(child<QPushButton>(*w, "Command5"), Qt::LeftButton);
    child<QCheckBox>(*w, "CheckNormalise")->setChecked(false);
    QTest::mouseClick(child<QPushButton>(*w, "Command5"), Qt::LeftButton);
    ASSERT_EQ(engine.spoken.size(), 2u);
    EXPECT_EQ(utf8(engine.spoken[0]), "Глава двенадцатая");
    EXPECT_EQ(utf8(engine.spoken[1]), "Глава XII");
}

TEST_F(WindowTest, DictionaryTesterFailuresReachTheStatusBox) {
    auto w = makeWindow(&engine);
    w->tabs()->setCurrentIndex(3);
    child<QLineEdit>(*w, "Text6")->setText(QStringLiteral("за<мок"));
    // The engine fails in the background, after speak() has returned.
    engine.onSpeak = [&] {
        QTimer::singleShot(50, [&] { engine.error = "Нет звукового устройства"; });
    };
    QTest::mouseClick(child<QPushButton>(*w, "Command5"), Qt::LeftButton);
    ASSERT_EQ(engine.spoken.size(), 1u);
    QTRY_VERIFY_WITH_TIMEOUT(statusText(*w).contains(QStringLiteral("Нет звукового устройства")),
                             3000);
    // The user is on "Словарь": the line below the tab shows it too.
    EXPECT_EQ(child<QStatusBar>(*w, "StatusBar")->currentMessage(),
              QStringLiteral("Нет звукового устройства"));
}

TEST_F(WindowTest, TextOnlyRunWritesChunksAndKeepsTheWorkingLayout) {
    TempDir lib, work;
    writeBook(lib, "Книга.txt", 40);
    auto w = makeWindow(&engine);
    w->libraryPicker()->setFolder(QString::fromStdString(lib.str()));
    w->workPicker()->setFolder(QString::fromStdString(work.str()));
    ASSERT_TRUE(clickItem(child<QListWidget>(*w, "File1"), QStringLiteral("Книга.txt")));
    child<QCheckBox>(*w, "Check4")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(*w, "Command1"), Qt::LeftButton);

    EXPECT_TRUE(fs::exists(work.path() / "Книга" / "0001.txt"));
    EXPECT_FALSE(fs::exists(work.path() / "Книга" / "0002.txt"));
    EXPECT_TRUE(engine.spoken.empty());
    const auto resume = readCp1251Lines("Vocarta.tmp");
    ASSERT_EQ(resume.size(), 4u);
    EXPECT_EQ(resume[0], "1");
    EXPECT_EQ(resume[1], "1");
    EXPECT_EQ(resume[3], "Книга");
    // The working layout: the ten panels and the continue button hidden, stop offered.
    for (const char* name : {"Frame1", "Frame12", "Frame11", "Frame15", "Frame2", "Frame7",
                             "Frame3", "Frame8", "Frame5", "Frame6", "Command21"})
        EXPECT_TRUE(child<QWidget>(*w, name)->isHidden()) << name;
    for (const char* name : {"Command10", "Frame4", "List1", "Text2", "Frame16", "ProgressBar1",
                             "ProgressBar2", "Text17", "Text18", "Check1", "Check2", "Check3",
                             "Check5", "Check6", "Frame10", "Label1", "Picture1"})
        EXPECT_FALSE(child<QWidget>(*w, name)->isHidden()) << name;
    EXPECT_FALSE(w->runInProgress());
    EXPECT_EQ(child<QProgressBar>(*w, "ProgressBar1")->value(),
              child<QProgressBar>(*w, "ProgressBar1")->maximum());

    // Stop after a text-only run: settings saved, the resume file kept, quit asked for.
    QSignalSpy quit(w.get(), &MainWindow::quitRequested);
    QTest::mouseClick(child<QPushButton>(*w, "Command10"), Qt::LeftButton);
    EXPECT_EQ(quit.count(), 1);
    EXPECT_TRUE(fs::exists("Vocarta.ini"));
    EXPECT_EQ(readCp1251Lines("Vocarta.tmp")[1], "1");
}

TEST_F(WindowTest, ObserverFeedsTheBoxesAndClampsTheBars) {
    auto w = makeWindow(&engine);
    conversion::ConversionObserver& o = w->observer();
    QProgressBar* book = child<QProgressBar>(*w, "ProgressBar1");
    QProgressBar* chunk = child<QProgressBar>(*w, "ProgressBar2");
    o.bookProgressMaximum(10);
    o.bookProgress(25);  // past the end: the bar stays full
    EXPECT_EQ(book->maximum(), 10);
    EXPECT_EQ(book->value(), 10);
    o.chunkProgressMaximum(0);  // a bar cannot run to 0
    EXPECT_GE(chunk->maximum(), 1);
    o.chunkProgressMaximum(std::int64_t{1} << 40);
    o.chunkProgress(std::int64_t{1} << 39);
    EXPECT_GT(chunk->value(), 0);
    o.chunkNumber("0007");
    EXPECT_EQ(child<QLineEdit>(*w, "Text17")->text(), QStringLiteral("0007"));
    o.status("запись аудиофайла");
    o.warning("Фрагмент 0002 не превратился в MP3");
    EXPECT_TRUE(statusText(*w).endsWith(
        QStringLiteral("запись аудиофайла\nФрагмент 0002 не превратился в MP3")));
    o.stopButtonVisible(false);
    EXPECT_TRUE(child<QWidget>(*w, "Command10")->isHidden());
    o.panelsVisible(false);
    EXPECT_TRUE(child<QWidget>(*w, "Frame6")->isHidden());
    o.panelsVisible(true);
    EXPECT_FALSE(child<QWidget>(*w, "Frame6")->isHidden());
}

TEST_F(WindowTest, StartWithoutABookSaysSoAndGivesThePanelsBack) {
    auto w = makeWindow(&engine);
    QTest::mouseClick(child<QPushButton>(*w, "Command1"), Qt::LeftButton);
    EXPECT_FALSE(statusText(*w).isEmpty());
    EXPECT_FALSE(child<QWidget>(*w, "Frame1")->isHidden());
    EXPECT_FALSE(w->runInProgress());
    EXPECT_TRUE(child<QPushButton>(*w, "Command1")->isEnabled());
    EXPECT_FALSE(fs::exists("Vocarta.tmp"));
}

TEST_F(WindowTest, StopWhileIdleSavesSettingsAndKeepsTheResumeFile) {
    writeCp1251Lines("Vocarta.tmp", {"7", "20", dir.str() + "/", "Книга"});
    auto w = makeWindow(&engine);
    QSignalSpy quit(w.get(), &MainWindow::quitRequested);
    QTest::mouseClick(child<QPushButton>(*w, "Command10"), Qt::LeftButton);
    EXPECT_EQ(quit.count(), 1);
    EXPECT_TRUE(fs::exists("Vocarta.ini"));
    EXPECT_EQ(readCp1251Lines("Vocarta.tmp")[0], "7");
    EXPECT_EQ(readCp1251Lines("Vocarta.tmp")[1], "20");
}

}  // namespace
}  // namespace vocarta::testing
