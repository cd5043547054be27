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
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QWindow>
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

// Fixture for a window that works out of a folder made for the one test. The current folder is
// that temporary one, so the relative names Vocarta.ini and Vocarta.tmp used below point into it,
// and a second window opened in the same test finds what the first one saved there.
class WindowTest : public ::testing::Test {
  protected:
    // The base members are built before this body runs, so the current folder is already the
    // temporary one when a test opens its first window. The record of questions is shared between
    // tests and has to be emptied, because the tests count the questions asked from zero.
    WindowTest() : cwd(dir.path()) {
        qtApp();
        questions().reset();
        engine.pollsPerText = 0;  // what the window speaks is over at once
    }

    // The null second argument is the process runner, so these windows have nothing to start an
    // encoder with; tests here stay on the text side of a run. The engine may be null too, as when
    // speech could not be started. It is handed over by address and must outlive the window.
    std::unique_ptr<MainWindow> makeWindow(conversion::SpeechEngine* e) {
        return showWindow({e, nullptr, &shutdown});
    }

    // The order of the members matters: cwd is built from dir.path(), so dir has to come first. As
    // members of the fixture, the engine and shutdown fakes also outlive the windows, which are
    // locals of the test bodies.
    TempDir dir;
    ScopedCwd cwd;
    FakeSpeechEngine engine;
    FakeShutdown shutdown;
};

// One row of the caption table: a widget's objectName, the Qt property to read and the text it
// must give. The strings are UTF-8, and one of the object names is itself in Cyrillic.
struct Caption {
    const char* name;
    const char* property;  // "text", "title" or "toolTip"
    const char* expected;
};

// Checks the captions in three steps: the table of texts, then the presence of further controls by
// name, then the window title, the tabs and the version. The other tests find widgets by these
// same names, so renaming a control breaks them as well.
TEST_F(WindowTest, EveryCaptionAndToolTipIsExact) {
    auto w = makeWindow(&engine);
    // Texts are compared character by character, so runs of spaces, a leading space or a trailing
    // one count as part of the caption. Tidying the spacing in the window or in this table alone
    // makes the row fail.
    const Caption table[] = {
        {"bookSourceFrame", "title", "Откуда брать тексты?"},
        {"bookSourceFrame", "toolTip", "Текст должен быть в кодировке Кирилица для Windows"},
        {"fileSizeLabel", "text", "Размер файла"},
        {"fileSizeBox", "toolTip", "Здесь будет указан размер выделенного файла"},
        {"listeningTimeFrame", "title", "время звучания"},
        {"listeningTimeBox", "text", ""},
        {"listeningTimeBox", "toolTip", "Примерное время звучания выделенной книги"},
        {"listeningTimeUnits", "text", ""},
        {"bookToolsFrame", "title", "Дополнительная обработка файла"},
        {"deleteBookButton", "text", "Удалить"},
        {"deleteBookButton", "toolTip", "Удалить файл из библиотеки!!!"},
        {"codePageHint", "text",
         "          укажите                      кодировку             исходного файла"},
        {"dosButton", "text", "DOS"},
        {"koiButton", "text", "KOI"},
        {"isoButton", "text", "ISO"},
        {"recodeButton", "text", "Перекодировать файл"},
        {"recodeButton", "toolTip", "Записать новый файл в виндусовой кодировке"},
        {"startFrame", "title", ""},
        {"startButton", "text", "Начать обработку текстового файла"},
        {"startButton", "toolTip", "Начать обработку текста"},
        {"sessionFrame", "title", "мультисессия"},
        {"continueButton", "text", "Продолжить сеанс"},
        {"finishButton", "text", "Закончить сеанс"},
        {"finishButton", "toolTip", "Прервать обработку до следующего раза"},
        {"settingsFrame", "title", "настройки"},
        {"saveSettingsButton", "text", "Сохранить"},
        {"saveSettingsButton", "toolTip", "Сохранить настройки"},
        {"loadSettingsButton", "text", "Загрузить"},
        {"loadSettingsButton", "toolTip", "Загрузить ранее сохраненную конфигурацию"},
        {"currentChunkLabel", "text", "текущий блок"},
        {"bookProgressLabel", "text", "книга"},
        {"chunkProgressLabel", "text", "фрагмент"},
        {"bookProgressBar", "toolTip", "Ход обработки книги"},
        {"chunkProgressBar", "toolTip", "Ход озвучивания фрагмента"},
        {"trimTailsCheck", "text", "Обрезать хвосты"},
        {"trimTailsCheck", "toolTip", "Однократное \"Конец блока ...\""},
        {"minimiseCheck", "text", "Сворачивать при работе"},
        {"minimiseCheck", "toolTip",
         "Минимизировать окно программы после  запуска обработки файла"},
        {"shutDownCheck", "text", "После выполнения выключить компьютер"},
        {"deleteWavCheck", "text", "Удалять WAV"},
        {"deleteTxtCheck", "text", "Удалять TXT"},
        {"CheckNormalise", "text", "Читать числа и сокращения"},
        {"voiceFrame", "title", "Голосовые параметры"},
        {"lstEngine", "toolTip", "Укажите здесь каким голосом озвучить текст"},
        {"textToolsFrame", "title", "Дополнительная обработка текста"},
        {"паузы", "title", "паузы в конце абзаца"},
        {"паузы", "toolTip",
         "Добавлять или нет паузы по 0,5 секунды в конце абзацев? (по умолчанию - \\pau=500\\)"},
        {"chunkSizeLabel", "text", "Размер кусочков"},
        {"chunkMinutesSlider", "toolTip", "Примерная длительность фрагмента в минутах"},
        {"singleFileCheck", "text", "Единым   файлом"},
        {"singleFileCheck", "toolTip", "Только обработка текста (без озвучки)"},
        {"dialogueFrame", "title", "Анализ диалогов"},
        {"speedFrame", "title", "Скорость речи"},
        {"pitchFrame", "title", "Высота голоса"},
        {"narrationLabel", "text", "Простое повествование"},
        {"speechLabel", "text", "Прямая речь в диалогах"},
        {"authorLabel", "text", "Авторские замечания в диалогах"},
        {"listenButton", "toolTip", "Произнести тестовую фразу с заданными параметрами"},
        {"encoderOptionsFrame", "title", "Параметры командной строки Lame"},
        {"encoderOptionsBox", "toolTip", "Здесь Вы можете поменять параметры Lame"},
        {"encoderOptionsBox", "text",
         " -b32 -m m -h --scale 3 --lowpass 6 --strictly-enforce-ISO "},
        {"workFolderFrame", "title", "Рабочий каталог"},
        {"workFolderFrame", "toolTip",
         "Здесь будет создана папка книги с тем же названием, что и её файл: в неё лягут MP3-файлы "
         "книги"},
        {"presetsFrame", "title", "Предварительные установки"},
        {"loadPresetsButton", "text", "загрузить настройки"},
        {"loadPresetsButton", "toolTip", "Загрузить ранее сохраненные пути и настройки Lame"},
        {"savePresetsButton", "text", "сохранить настройки"},
        {"savePresetsButton", "toolTip", "Сохранить настройки"},
        {"encoderFrame", "title", "Где MP3 компрессор Lame?"},
        {"encoderFrame", "toolTip",
         "Кодировщик MP3 (lame): укажите на программу, обычно /usr/bin/lame"},
        {"dictionaryFrame", "title", "Какой использовать словарь?"},
        {"dictionaryFrame", "toolTip", "Выделите словарь"},
    };
    for (const Caption& c : table) {
        // fromUtf8 is needed for the Cyrillic object name in the table; a Latin-1 reading would
        // look for a different name and find nothing.
        QWidget* widget = w->findChild<QWidget*>(QString::fromUtf8(c.name));
        // An ASSERT rather than an EXPECT, because the next check goes through the pointer. The
        // first missing widget therefore ends the test, while a wrong text lets the remaining rows
        // be checked.
        ASSERT_NE(widget, nullptr) << c.name;
        // A mnemonic's "&" only underlines its letter: the caption shown is the same.
        EXPECT_EQ(widget->property(c.property).toString().remove('&').toStdString(), c.expected)
            << c.name << "." << c.property;
    }
    // Every control of the tables exists under its designer name.
    for (const char* name : {"bookDriveBox",         "bookFolderList",     "bookFileList",
                             "bookPreview",          "bookProgressBar",    "chunkProgressBar",
                             "currentChunkBox",      "statusBox",          "narrationSpeedSlider",
                             "speechSpeedSlider",    "authorSpeedSlider",  "narrationPitchSlider",
                             "speechPitchSlider",    "authorPitchSlider",  "pauseSlider",
                             "workDriveBox",         "workFolderList",     "encoderDriveBox",
                             "encoderFolderList",    "encoderFileList",    "dictionaryDriveBox",
                             "dictionaryFolderList", "dictionaryFileList", "pictureLabel",
                             "pictureFrame",         "pictureImage",       "Jobs"})
        EXPECT_NE(w->findChild<QWidget*>(QString::fromUtf8(name)), nullptr) << name;

    EXPECT_EQ(w->windowTitle(), QStringLiteral("Vocarta"));
    QTabWidget* tabs = child<QTabWidget>(*w, "mainTabs");
    // The count is asserted before the tabs are read by index. Other tests select tabs by number,
    // for example 3 for the dictionary tab, so a changed order has to be carried over to them.
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0).remove('&'), QStringLiteral("Библиотека"));
    EXPECT_EQ(tabs->tabText(1).remove('&'), QStringLiteral("Параметры"));
    EXPECT_EQ(tabs->tabText(2).remove('&'), QStringLiteral("Пути"));
    EXPECT_EQ(tabs->tabText(3).remove('&'), QStringLiteral("Словарь"));
    EXPECT_EQ(tabs->currentIndex(), 0);  // the window opens where a book is chosen
    // The version comes from the build: the project's version in CMakeLists.txt.
    const std::string cmake = readFile(std::string(VOCARTA_SOURCE_DIR) + "/CMakeLists.txt");
    // The search for the version begins at the project line, so a VERSION standing earlier in the
    // file, such as that of cmake_minimum_required, is not taken by mistake.
    const auto at = cmake.find("VERSION ", cmake.find("project(Vocarta"));
    ASSERT_NE(at, std::string::npos);
    // Skips the eight characters of "VERSION " and reads up to the next space or closing bracket:
    // from "VERSION 1.2.3)" it takes "1.2.3". A line break does not end the number, so a space or
    // bracket must follow it on its line.
    const std::string version = cmake.substr(at + 8, cmake.find_first_of(" )", at + 8) - at - 8);
    EXPECT_EQ(child<QLabel>(*w, "pictureLabel")->text().toStdString(), "Версия " + version);
}

// No settings file exists in the fresh folder, so the values read here are those the window starts
// with by itself. Most are written out as numbers, so changing a default has to be repeated here
// on purpose.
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
    // The core is asked for this number instead of writing it down, so the check follows whatever
    // the core decides where the test runs.
    EXPECT_EQ(p.jobs, conversion::defaultEncoderJobs());
    EXPECT_EQ(w->workPicker()->folder().toStdString(), fs::current_path().string());
    EXPECT_EQ(w->libraryPicker()->folder().toStdString(), fs::current_path().string());

    // The value is set from code, without a mouse, so the label has to follow the slider's change
    // of value and not just a drag. The label is found under the slider's name with "Value" added.
    QSlider* s = child<QSlider>(*w, "speechSpeedSlider");
    s->setValue(175);
    EXPECT_EQ(child<QLabel>(*w, "speechSpeedSliderValue")->text(), QStringLiteral("175 слов/мин"));
}

// Compares the smallest size the contents ask for with the size they actually get at 800 by 538. A
// minimum larger than the page would mean squeezed or clipped controls.
TEST_F(WindowTest, NothingIsCutOffAtTheDesignSize) {
    auto w = makeWindow(&engine);
    w->resize(800, 538);
    QTabWidget* tabs = child<QTabWidget>(*w, "mainTabs");
    // A tab page gets its real geometry once it is shown, so each one is made current and the
    // pending layout events are run before it is measured.
    for (int t = 0; t < 4; ++t) {
        tabs->setCurrentIndex(t);
        QCoreApplication::processEvents();
        // Below the tabs other than "Библиотека" a line repeats the status box's latest.
        EXPECT_EQ(child<QWidget>(*w, "StatusBar")->isVisible(), t != 0) << "tab " << t;
        const QSize min = tabs->widget(t)->minimumSizeHint();
        EXPECT_LE(min.width(), tabs->widget(t)->width()) << "tab " << t;
        EXPECT_LE(min.height(), tabs->widget(t)->height()) << "tab " << t;
    }
    // The window's own minimum is checked as well as the pages: Qt can enlarge a window to its
    // layout's minimum, and then the pages would fit simply because the window had grown past the
    // design size.
    EXPECT_LE(w->minimumSizeHint().width(), 800);
    EXPECT_LE(w->minimumSizeHint().height(), 538);
    // The overlap frame of the complex check fits in too.
    tabs->setCurrentIndex(3);
    // The frame is shown directly, without running a check of the dictionary, because just its
    // effect on the height and width matters. Its tab is made current first so that it takes part
    // in the layout.
    child<QWidget>(*w, "overlapFrame")->show();
    QCoreApplication::processEvents();
    EXPECT_LE(w->minimumSizeHint().height(), 538);
    EXPECT_LE(w->minimumSizeHint().width(), 800);
}

// A cp1251 book of `lines` numbered lines.
std::string writeBook(const TempDir& d, const std::string& name, int lines) {
    // Lines are numbered from 1, and their length grows with the number of digits: "Строка номер
    // 7." is 15 bytes in cp1251 and "Строка номер 100." is 17. Tests that check exact sizes depend
    // on this wording.
    std::vector<std::string> text;
    for (int k = 1; k <= lines; ++k) text.push_back("Строка номер " + std::to_string(k) + ".");
    const std::string path = d.file(name);
    writeCp1251Lines(path, text);
    return path;
}

// Follows one click on a book through what the window fills from it: path and name, preview, size,
// estimated time and the book bar. The numbers below all come from the 250 lines written here.
TEST_F(WindowTest, BookClickFillsPreviewSizeEstimateAndCaption) {
    // The window formats numbers by the default locale, and the expected texts have a decimal
    // comma. The default holds for the whole process, so it is put back at the end of the test for
    // the tests that follow.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    TempDir lib;
    const std::string path = writeBook(lib, "Война и мир.txt", 250);
    auto w = makeWindow(&engine);
    w->libraryPicker()->setFolder(QString::fromStdString(lib.str()));
    ASSERT_TRUE(
        clickItem(child<QListWidget>(*w, "bookFileList"), QStringLiteral("Война и мир.txt")));

    EXPECT_EQ(w->bookPath(), path);
    EXPECT_EQ(w->bookName(), "Война и мир");
    // A Windows-1251 book needs no recoding: no copy is offered.
    EXPECT_EQ(child<QPushButton>(*w, "recodeButton")->text(),
              QStringLiteral("Перекодировать файл"));
    EXPECT_FALSE(child<QPushButton>(*w, "recodeButton")->isEnabled());
    QListWidget* preview = child<QListWidget>(*w, "bookPreview");
    // The preview stops at 100 lines although the book has 250, so a click on a large book does
    // not fill the list with its whole text.
    ASSERT_EQ(preview->count(), 100);
    EXPECT_EQ(preview->item(0)->text(), QStringLiteral("Строка номер 1."));
    EXPECT_EQ(preview->item(99)->text(), QStringLiteral("Строка номер 100."));
    const auto size = fs::file_size(path);
    // Worked out from the text: 9 lines of 15 bytes, 90 of 16 and 151 of 17 make 4142, and 250
    // line ends of two bytes add 500. Divided by 1024 this is 4.53, shown as 4,5 КБ.
    ASSERT_EQ(size, 4642u);
    EXPECT_EQ(child<QLineEdit>(*w, "fileSizeBox")->text(), QStringLiteral("4,5 КБ"));
    EXPECT_EQ(child<QLineEdit>(*w, "fileSizeBox")->toolTip(), QStringLiteral("4642 байта"));
    // The time in words; the exact figure, as it always was, in the tooltip.
    EXPECT_EQ(child<QLineEdit>(*w, "listeningTimeBox")->text(), QStringLiteral("≈ 5 мин"));
    // For 4642 bytes the formula below gives 4642 / 422 / 130, about 0.0846 hours or 5.08 minutes,
    // which the box rounds to 5 minutes while the tooltip keeps the fraction.
    const QString estimate = child<QLineEdit>(*w, "listeningTimeBox")->toolTip();
    ASSERT_TRUE(estimate.startsWith(QStringLiteral("0,"))) << estimate.toStdString();
    ASSERT_TRUE(estimate.endsWith(QStringLiteral(" час"))) << estimate.toStdString();
    // chopped(4) takes off the space and the three letters of " час", leaving a number the Russian
    // locale can parse. The narrow tolerance means the tooltip must carry the figure with many
    // decimals, not a rounded one.
    EXPECT_NEAR(QLocale().toDouble(estimate.chopped(4)), double(size) / 422 / 130, 1e-9);
    // The book bar counts in bytes of the file for a book of this size, and choosing a book sets
    // it back to the start.
    EXPECT_EQ(child<QProgressBar>(*w, "bookProgressBar")->maximum(), static_cast<int>(size));
    EXPECT_EQ(child<QProgressBar>(*w, "bookProgressBar")->value(), 0);
    // A plain cp1251 book gets no code page note.
    EXPECT_FALSE(statusText(*w).contains(QStringLiteral("похоже")));
    QLocale::setDefault(QLocale::c());
}

// Takes two files through one window, because each step builds on the one before: the guess and
// the choice of a code page, the written copy, and then deletion of the source, which must leave
// the copy alone.
TEST_F(WindowTest, RecodingPreviewWriteAndDelete) {
    TempDir lib;
    // "Привет" in KOI8-R.
    writeFile(lib.file("koi.txt"), std::string("\xf0\xd2\xc9\xd7\xc5\xd4, \xcd\xc9\xd2!\r\n"));
    writeCp1251Lines(lib.file("plain.txt"), {"Обычный текст."});
    auto w = makeWindow(&engine);
    w->libraryPicker()->setFolder(QString::fromStdString(lib.str()));
    QListWidget* files = child<QListWidget>(*w, "bookFileList");
    QListWidget* preview = child<QListWidget>(*w, "bookPreview");

    // Writing before a code page was chosen is refused with a message, nothing is written.
    ASSERT_TRUE(clickItem(files, QStringLiteral("plain.txt")));
    QTest::mouseClick(child<QPushButton>(*w, "recodeButton"), Qt::LeftButton);
    EXPECT_FALSE(fs::exists(lib.file("plain.win")));

    // The guess is preselected: its button stands pressed and the preview is recoded.
    ASSERT_TRUE(clickItem(files, QStringLiteral("koi.txt")));
    // Choosing the file is enough to get the guess, the pressed button and the recoded preview; no
    // code page has been clicked yet at this point.
    EXPECT_TRUE(statusText(*w).contains(QStringLiteral("KOI8-R"))) << statusText(*w).toStdString();
    EXPECT_TRUE(child<QPushButton>(*w, "koiButton")->isChecked());
    EXPECT_FALSE(child<QPushButton>(*w, "dosButton")->isChecked());
    ASSERT_EQ(preview->count(), 1);
    EXPECT_EQ(preview->item(0)->text(), QStringLiteral("Привет, мир!"));
    // Another choice moves the pressed button; the guess's is taken again.
    QTest::mouseClick(child<QPushButton>(*w, "dosButton"), Qt::LeftButton);
    EXPECT_TRUE(child<QPushButton>(*w, "dosButton")->isChecked());
    EXPECT_FALSE(child<QPushButton>(*w, "koiButton")->isChecked());
    QTest::mouseClick(child<QPushButton>(*w, "koiButton"), Qt::LeftButton);
    EXPECT_TRUE(child<QPushButton>(*w, "koiButton")->isChecked());
    // The hint names the file that would be written with its extension in capitals, whereas the
    // file itself is looked for below under the lower-case name.
    EXPECT_TRUE(statusText(*w).endsWith(
        QStringLiteral("Предпросмотр из кодировки KOI8-R: если текст читается, нажмите "
                       "«Записать koi.WIN»")))
        << statusText(*w).toStdString();
    QTest::mouseClick(child<QPushButton>(*w, "recodeButton"), Qt::LeftButton);
    ASSERT_TRUE(fs::exists(lib.file("koi.win")));
    // Reading the copy back as Windows-1251 proves that the bytes were converted; a plain copy of
    // the KOI8-R bytes would come out as other letters.
    EXPECT_EQ(readCp1251Lines(lib.file("koi.win")), std::vector<std::string>{"Привет, мир!"});
    EXPECT_TRUE(statusText(*w).endsWith(
        QStringLiteral("Записан «%1»: 1 строка").arg(QString::fromStdString(lib.file("koi.win")))))
        << statusText(*w).toStdString();
    // The list was not refreshed by the test, so the new file must have been added to it by the
    // recoding itself.
    EXPECT_FALSE(files->findItems(QStringLiteral("koi.win"), Qt::MatchExactly).isEmpty());

    // УДАЛИТЬ asks first: «Нет» keeps the file.
    questions().answers = {false};
    // The deletion concerns the chosen koi.txt, not the copy just written. One refusal is queued
    // here; the next press finds the queue used up, and the test counts on being answered yes
    // then.
    QTest::mouseClick(child<QPushButton>(*w, "deleteBookButton"), Qt::LeftButton);
    ASSERT_EQ(questions().asked.size(), 1u);
    EXPECT_TRUE(questions().asked[0].contains(QString::fromStdString(lib.file("koi.txt"))));
    EXPECT_TRUE(fs::exists(lib.file("koi.txt")));
    // «Да» removes the current book from disk and list, and what was shown of it.
    QTest::mouseClick(child<QPushButton>(*w, "deleteBookButton"), Qt::LeftButton);
    EXPECT_FALSE(fs::exists(lib.file("koi.txt")));
    EXPECT_TRUE(files->findItems(QStringLiteral("koi.txt"), Qt::MatchExactly).isEmpty());
    EXPECT_EQ(preview->count(), 0);
    EXPECT_TRUE(child<QLineEdit>(*w, "fileSizeBox")->text().isEmpty());
    EXPECT_TRUE(statusText(*w).contains(QStringLiteral("удалён")));
    // A second click finds nothing to delete and says so, without harm or question.
    QTest::mouseClick(child<QPushButton>(*w, "deleteBookButton"), Qt::LeftButton);
    // Still two questions, one for each of the earlier presses: with no book chosen the window
    // must not ask for confirmation of a deletion that cannot happen.
    EXPECT_EQ(questions().asked.size(), 2u);
    EXPECT_TRUE(statusText(*w).endsWith(QStringLiteral("Книга не выбрана: удалять нечего")));
    EXPECT_TRUE(fs::exists(lib.file("koi.win")));
}

// Covers what the pickers share, namely filtering, refreshing, walking into folders and recovering
// from a folder or drive that is not there, using the encoder and dictionary pickers on one common
// folder.
TEST_F(WindowTest, PickersCascadeAndFilter) {
    TempDir d;
    fs::create_directories(d.path() / "sub" / "deeper");
    writeFile(d.file("sub/lame"), "#!/bin/sh\n");
    // The encoder picker is expected to show this file and neither of the others, and the execute
    // permission is what sets it apart from them. Without this line the list would have no program
    // to show.
    fs::permissions(d.file("sub/lame"), fs::perms::owner_all);
    writeFile(d.file("sub/readme.txt"), "x");
    writeFile(d.file("sub/words.dic"), "x");
    auto w = makeWindow(&engine);
    w->encoderPicker()->setFolder(QString::fromStdString(d.file("sub")));
    QListWidget* enc = child<QListWidget>(*w, "encoderFileList");
    ASSERT_EQ(enc->count(), 1);
    EXPECT_EQ(enc->item(0)->text(), QStringLiteral("lame"));
    w->dictionaryPicker()->setFolder(QString::fromStdString(d.file("sub")));
    QListWidget* dic = child<QListWidget>(*w, "dictionaryFileList");
    ASSERT_EQ(dic->count(), 1);
    EXPECT_EQ(dic->item(0)->text(), QStringLiteral("words.dic"));
    // A file that came later shows after a click on the folder shown (the highlighted one).
    writeFile(d.file("sub/more.dic"), "x");
    QListWidget* dicDirs = child<QListWidget>(*w, "dictionaryFolderList");
    ASSERT_NE(dicDirs->currentItem(), nullptr);
    // The click goes to the viewport because that is the widget in which a list receives mouse
    // events and to which visualItemRect refers. The item is the current one, so the refresh has
    // to react to the click and not to a change of selection.
    QTest::mouseClick(dicDirs->viewport(), Qt::LeftButton, {},
                      dicDirs->visualItemRect(dicDirs->currentItem()).center());
    EXPECT_EQ(dic->count(), 2);
    // The folder list shows the way up and the subfolders; a click opens one.
    QListWidget* dirs = child<QListWidget>(*w, "encoderFolderList");
    bool sawDeeper = false;
    // The entry is searched for by its trimmed text, as folder names may be indented to show their
    // depth.
    for (int k = 0; k < dirs->count(); ++k)
        if (dirs->item(k)->text().trimmed() == QStringLiteral("deeper")) {
            QTest::mouseClick(dirs->viewport(), Qt::LeftButton, {},
                              dirs->visualItemRect(dirs->item(k)).center());
            sawDeeper = true;
            // The click has opened another folder and changed the list being walked, so the loop
            // has to stop here instead of going on with indexes of the earlier contents.
            break;
        }
    ASSERT_TRUE(sawDeeper);
    EXPECT_EQ(w->encoderPicker()->folder().toStdString(), d.file("sub/deeper"));
    EXPECT_EQ(enc->count(), 0);
    // A folder that is gone keeps the picker usable and says so.
    w->encoderPicker()->setFolder(QString::fromStdString(d.file("gone")));
    EXPECT_TRUE(statusText(*w).contains(QStringLiteral("gone")));
    // Going back to a valid folder after the failed one shows that the picker was left in working
    // order and lists files again.
    w->encoderPicker()->setFolder(QString::fromStdString(d.file("sub")));
    EXPECT_EQ(enc->count(), 1);
    // Choosing a drive from code cascades like the user's choice: back to the folder that
    // drive showed last, files included. A drive that is not there is reported.
    const QString drive = w->encoderPicker()->drive();
    // Choosing the drive already shown must not throw the user back to its root: the folder stays
    // "sub" and its single program is listed again.
    w->encoderPicker()->setDrive(drive);
    EXPECT_EQ(w->encoderPicker()->folder().toStdString(), d.file("sub"));
    EXPECT_EQ(enc->count(), 1);
    // A drive that cannot be chosen leaves the current one in place, so the picker never shows a
    // drive without a folder behind it in this case.
    w->encoderPicker()->setDrive(QStringLiteral("/no/such/drive"));
    EXPECT_TRUE(statusText(*w).contains(QStringLiteral("/no/such/drive")));
    EXPECT_EQ(w->encoderPicker()->drive(), drive);
}

// Saves from one window and reads in another, with values unlike the defaults, such as 3 minutes
// instead of 15 and speed 140 instead of 136. A setting that was not stored would come back as its
// default and be noticed.
TEST_F(WindowTest, SettingsRoundTrip) {
    TempDir work;
    // The folder name holds an equals sign, a space and Cyrillic letters. Lines of the settings
    // file have the form "name =value", so the reader may split at the first equals sign and must
    // leave the later ones in the value.
    const fs::path odd = work.path() / "a=b папка";
    fs::create_directories(odd);
    writeFile((odd / "lame").string(), "#!/bin/sh\n");
    fs::permissions(odd / "lame", fs::perms::owner_all);
    writeCp1251Lines((odd / "my.dic").string(), {"кот=к<от"});
    {
        auto w = makeWindow(&engine);
        w->workPicker()->setFolder(QString::fromStdString(odd.string()));
        w->encoderPicker()->setFolder(QString::fromStdString(odd.string()));
        ASSERT_TRUE(clickItem(child<QListWidget>(*w, "encoderFileList"), QStringLiteral("lame")));
        w->dictionaryPicker()->setFolder(QString::fromStdString(odd.string()));
        ASSERT_TRUE(
            clickItem(child<QListWidget>(*w, "dictionaryFileList"), QStringLiteral("my.dic")));
        w->libraryPicker()->setFolder(QString::fromStdString(work.str()));
        // Spaces at both ends and the inner equals sign are part of the value and have to return
        // unchanged; trimming on save or on load would show in the comparison below.
        child<QLineEdit>(*w, "encoderOptionsBox")->setText(QStringLiteral("  -b 64 =x  "));
        child<QSlider>(*w, "chunkMinutesSlider")->setValue(3);
        child<QSlider>(*w, "narrationSpeedSlider")->setValue(140);
        child<QSlider>(*w, "speechSpeedSlider")->setValue(160);
        child<QSlider>(*w, "authorSpeedSlider")->setValue(170);
        child<QSlider>(*w, "narrationPitchSlider")->setValue(80);
        child<QSlider>(*w, "speechPitchSlider")->setValue(150);
        child<QSlider>(*w, "authorPitchSlider")->setValue(180);
        child<QSlider>(*w, "pauseSlider")->setValue(200);
        child<QCheckBox>(*w, "trimTailsCheck")->setChecked(false);
        child<QCheckBox>(*w, "singleFileCheck")->setChecked(true);
        child<QCheckBox>(*w, "minimiseCheck")->setChecked(true);
        child<QCheckBox>(*w, "shutDownCheck")->setChecked(true);
        child<QCheckBox>(*w, "deleteWavCheck")->setChecked(false);
        child<QCheckBox>(*w, "deleteTxtCheck")->setChecked(false);
        child<QCheckBox>(*w, "CheckNormalise")->setChecked(false);
        child<QSpinBox>(*w, "Jobs")->setValue(3);
        ASSERT_TRUE(clickItem(child<QListWidget>(*w, "lstEngine"), QStringLiteral("Голос 3")));
        // The file is written by this press. The block then ends and destroys the window, so the
        // next one can learn the values from the file alone.
        QTest::mouseClick(child<QPushButton>(*w, "savePresetsButton"), Qt::LeftButton);
    }
    ASSERT_TRUE(fs::exists("Vocarta.ini"));

    // A new window starts with the saved settings; loading them again changes nothing.
    FakeSpeechEngine other;
    auto w = makeWindow(&other);
    // Read before any button is pressed, so the voice was chosen by the load at start. The engine
    // numbers its voices from 1 while the saved voice counts from 0, which is why 3 here goes with
    // "2" below.
    EXPECT_EQ(other.selectedEngine(), 3);
    QTest::mouseClick(child<QPushButton>(*w, "loadSettingsButton"), Qt::LeftButton);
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
    EXPECT_EQ(other.selectedEngine(), 3);
    // The highlight in the list is not a sign of the voice in use after a load: row 0 is current
    // although engine voice 3 was selected. Code that needs the voice has to ask voice().
    EXPECT_EQ(child<QListWidget>(*w, "lstEngine")->currentRow(), 0);
    EXPECT_EQ(w->dictionaryPicker()->selectedFile(), QStringLiteral("my.dic"));
    EXPECT_EQ(w->dictionary().dicItem(), 1);
    EXPECT_EQ(w->libraryPicker()->folder().toStdString(), work.str());
    // The whole status text is compared, so the load at start must have added nothing to it; the
    // one message comes from the button.
    EXPECT_EQ(statusText(*w),
              QStringLiteral("Настройки загружены из «%1»")
                  .arg(QString::fromStdString((dir.path() / "Vocarta.ini").string())));
}

// A window opened where settings were saved shows them, dictionary loaded, and stop saves
// them back as they were.
TEST_F(WindowTest, SavedSettingsLoadAtStartAndStopKeepsTheFile) {
    TempDir work;
    writeFile(work.file("lame"), "#!/bin/sh\n");
    fs::permissions(work.file("lame"), fs::perms::owner_all);
    writeCp1251Lines(work.file("my.dic"), {"кот=к<от", "пёс=п<ёс"});
    {
        auto w = makeWindow(&engine);
        w->workPicker()->setFolder(QString::fromStdString(work.str()));
        w->encoderPicker()->setFolder(QString::fromStdString(work.str()));
        ASSERT_TRUE(clickItem(child<QListWidget>(*w, "encoderFileList"), QStringLiteral("lame")));
        w->dictionaryPicker()->setFolder(QString::fromStdString(work.str()));
        ASSERT_TRUE(
            clickItem(child<QListWidget>(*w, "dictionaryFileList"), QStringLiteral("my.dic")));
        w->libraryPicker()->setFolder(QString::fromStdString(work.str()));
        child<QSlider>(*w, "chunkMinutesSlider")->setValue(4);
        child<QSlider>(*w, "narrationSpeedSlider")->setValue(170);
        child<QSpinBox>(*w, "Jobs")->setValue(2);
        ASSERT_TRUE(clickItem(child<QListWidget>(*w, "lstEngine"), QStringLiteral("Голос 2")));
        QTest::mouseClick(child<QPushButton>(*w, "savePresetsButton"), Qt::LeftButton);
    }
    // Kept as raw bytes, so the comparison at the end also covers the order of the lines, spacing
    // and line ends.
    const std::string saved = readFile("Vocarta.ini");

    FakeSpeechEngine fresh;
    auto w = makeWindow(&fresh);
    const conversion::JobParameters p = w->jobParameters();
    EXPECT_EQ(p.workFolder, work.str());
    EXPECT_EQ(p.encoderPath, work.file("lame"));
    EXPECT_EQ(p.chunkMinutes, 4);
    EXPECT_EQ(p.narrationSpeed, 170);
    EXPECT_EQ(p.jobs, 2);
    EXPECT_EQ(w->voice(), "1");
    EXPECT_EQ(fresh.selectedEngine(), 2);
    EXPECT_EQ(w->dictionary().dicItem(), 2);
    EXPECT_EQ(child<QLineEdit>(*w, "entryCountBox")->text(), QStringLiteral("2"));
    // A successful load at start is silent, which leaves the status box free for real problems.
    // The button reports its loads, as the round trip above shows.
    EXPECT_EQ(statusText(*w), QString());

    // Loading the settings again, even with "Объединять словари", does not double the
    // dictionary already in memory.
    child<QCheckBox>(*w, "mergeDictionariesCheck")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(*w, "loadSettingsButton"), Qt::LeftButton);
    EXPECT_EQ(w->dictionary().dicItem(), 2);

    // The spy has to be connected before the press, because the signal is sent while the click is
    // being handled.
    QSignalSpy quit(w.get(), &MainWindow::quitRequested);
    QTest::mouseClick(child<QPushButton>(*w, "finishButton"), Qt::LeftButton);
    EXPECT_EQ(quit.count(), 1);
    // The merge box was ticked after the first save, yet the file is the same byte for byte, so
    // that box is not among the stored settings. Stop writes back what was loaded without adding
    // anything of its own.
    EXPECT_EQ(readFile("Vocarta.ini"), saved);
}

// The program's default dictionary is for a first start: a dictionary the saved settings
// chose stays.
TEST_F(WindowTest, DefaultDictionaryDoesNotReplaceTheSavedOne) {
    // The two dictionaries sit in separate folders and differ in length, 2 entries against 1, so
    // the count alone tells which one is in memory.
    TempDir d, def;
    writeCp1251Lines(d.file("my.dic"), {"кот=к<от", "пёс=п<ёс"});
    writeCp1251Lines(def.file("default.dic"), {"дом=д<ом"});
    {
        auto w = makeWindow(&engine);
        w->dictionaryPicker()->setFolder(QString::fromStdString(d.str()));
        ASSERT_TRUE(
            clickItem(child<QListWidget>(*w, "dictionaryFileList"), QStringLiteral("my.dic")));
        QTest::mouseClick(child<QPushButton>(*w, "savePresetsButton"), Qt::LeftButton);
    }
    auto w = makeWindow(&engine);
    // Called after the window has loaded its settings. The choice found there must win, both in
    // the picker and in the loaded entries.
    w->preselectDictionary(def.file("default.dic"));
    EXPECT_EQ(w->dictionaryPicker()->selectedPath().toStdString(), d.file("my.dic"));
    EXPECT_EQ(w->dictionary().dicItem(), 2);

    // Without saved settings the default is taken.
    fs::remove("Vocarta.ini");
    // Only a new window can show the first start: the one above read its settings before the file
    // was removed.
    auto first = makeWindow(&engine);
    first->preselectDictionary(def.file("default.dic"));
    EXPECT_EQ(first->dictionary().dicItem(), 1);
}

// A damaged settings file found at start is reported; its good lines still count.
// A settings file saved before the encoder count was kept (26 lines) leaves the count the
// core decides; a file that has it wins.
TEST_F(WindowTest, EncoderCountFromTheSettingsFileOrTheCoresDefault) {
    // Picks a count that differs from the core's own, so that a saved value and a default can be
    // told apart: a default of 2 gives 3 here, a default of 4 gives 2.
    const int saved = conversion::defaultEncoderJobs() == 2 ? 3 : 2;
    {
        auto w = makeWindow(&engine);
        child<QSpinBox>(*w, "Jobs")->setValue(saved);
        QTest::mouseClick(child<QPushButton>(*w, "savePresetsButton"), Qt::LeftButton);
    }
    EXPECT_EQ(makeWindow(&engine)->jobParameters().jobs, saved);
    auto lines = readCp1251Lines("Vocarta.ini");
    // Makes sure that there is something to cut. If the file had just 26 lines, the resize would
    // change nothing and the check of the default would prove nothing.
    ASSERT_GT(lines.size(), 26u);
    // The encoder count stands after the 26th line, so cutting there gives a file without it. The
    // count must stay behind those lines for such files to be read as before.
    lines.resize(26);
    writeCp1251Lines("Vocarta.ini", lines);
    auto w = makeWindow(&engine);
    EXPECT_EQ(w->jobParameters().jobs, conversion::defaultEncoderJobs());
    EXPECT_EQ(statusText(*w), QString());  // nothing wrong with the older file
}

TEST_F(WindowTest, BadSettingsFileAtStartIsReported) {
    // Three valid lines of the expected 26. The missing ones are reported with both numbers, and
    // the working folder among the three is still taken over.
    writeCp1251Lines("Vocarta.ini", {"Рабочий дисковод =/", "Рабочий каталог =" + dir.str(),
                                     "Дисковод словаря =/"});
    auto w = makeWindow(&engine);
    EXPECT_TRUE(statusText(*w).contains(QStringLiteral("3 строки вместо 26")))
        << statusText(*w).toStdString();
    EXPECT_EQ(w->jobParameters().workFolder, dir.str());
}

// Unsaved edits of the dictionary are not replaced by another load without asking.
TEST_F(WindowTest, DictionaryLoadAsksBeforeDroppingUnsavedEdits) {
    TempDir d;
    writeCp1251Lines(d.file("one.dic"), {"кот=к<от"});
    writeCp1251Lines(d.file("two.dic"), {"дом=д<ом", "лес=л<ес"});
    auto w = makeWindow(&engine);
    w->dictionaryPicker()->setFolder(QString::fromStdString(d.str()));
    QListWidget* files = child<QListWidget>(*w, "dictionaryFileList");
    ASSERT_TRUE(clickItem(files, QStringLiteral("one.dic")));
    ASSERT_TRUE(clickItem(files, QStringLiteral("two.dic")));  // nothing edited: no question
    EXPECT_TRUE(questions().asked.empty());
    EXPECT_EQ(w->dictionary().dicItem(), 2);

    child<QLineEdit>(*w, "testWordBox")->setText(QStringLiteral("облако"));
    child<QLineEdit>(*w, "testPronunciationBox")->setText(QStringLiteral("о<блако"));
    QTest::mouseClick(child<QPushButton>(*w, "addMainButton"), Qt::LeftButton);
    // Taken after the entry was added, so comparing with it later shows that the refused load left
    // the dictionary with the addition included.
    const std::size_t entries = w->dictionary().totalEntries();

    questions().answers = {false};
    ASSERT_TRUE(clickItem(files, QStringLiteral("one.dic")));
    ASSERT_EQ(questions().asked.size(), 1u);
    EXPECT_TRUE(questions().asked[0].contains(QStringLiteral("не сохранены")));
    EXPECT_EQ(w->dictionary().totalEntries(), entries);  // the edit is still there
    EXPECT_TRUE(statusText(*w).contains(QStringLiteral("не загружен")));

    // The same click again, this time agreed to. One entry of the main dictionary remains, so the
    // load replaced the contents, edit included, rather than joining them.
    questions().answers = {true};
    ASSERT_TRUE(clickItem(files, QStringLiteral("one.dic")));
    EXPECT_EQ(w->dictionary().dicItem(), 1);
}

TEST_F(WindowTest, BadOrMissingSettingsFileIsReported) {
    auto w = makeWindow(&engine);
    // Loading without a file reports it and stops there. The check after this makes sure that the
    // attempt does not create a settings file from the current values.
    QTest::mouseClick(child<QPushButton>(*w, "loadPresetsButton"), Qt::LeftButton);
    EXPECT_TRUE(statusText(*w).contains(QStringLiteral("не найден")))
        << statusText(*w).toStdString();
    EXPECT_FALSE(fs::exists("Vocarta.ini"));  // nothing is saved back

    writeCp1251Lines("Vocarta.ini", {"Рабочий дисковод =/", "Рабочий каталог =" + dir.str()});
    // Moved away from the default of 15 on purpose. A load that first reset everything and then
    // applied the two lines would show 15 instead of 7.
    child<QSlider>(*w, "chunkMinutesSlider")->setValue(7);
    QTest::mouseClick(child<QPushButton>(*w, "loadSettingsButton"), Qt::LeftButton);
    EXPECT_TRUE(statusText(*w).contains(QStringLiteral("строк"))) << statusText(*w).toStdString();
    EXPECT_EQ(child<QSlider>(*w, "chunkMinutesSlider")->value(),
              7);  // lines not in the file keep values
}

// The same two files are loaded in turn to show both modes: two entries, then one when the second
// file replaces the first, then 1 + 2 = 3 once merging is on.
TEST_F(WindowTest, DictionaryPickerClickLoadsAndMergeIsHonoured) {
    TempDir d;
    writeCp1251Lines(d.file("one.dic"), {"кот=к<от", "пёс=п<ёс"});
    writeCp1251Lines(d.file("two.dic"), {"дом=д<ом"});
    auto w = makeWindow(&engine);
    w->dictionaryPicker()->setFolder(QString::fromStdString(d.str()));
    QListWidget* files = child<QListWidget>(*w, "dictionaryFileList");
    ASSERT_TRUE(clickItem(files, QStringLiteral("one.dic")));
    EXPECT_EQ(w->dictionary().dicItem(), 2);
    // The box on the dictionary tab has to follow a load made from the picker, not just edits made
    // on its own tab.
    EXPECT_EQ(child<QLineEdit>(*w, "entryCountBox")->text(), QStringLiteral("2"));
    ASSERT_TRUE(clickItem(files, QStringLiteral("two.dic")));
    EXPECT_EQ(w->dictionary().dicItem(), 1);  // a load replaces what was there
    child<QCheckBox>(*w, "mergeDictionariesCheck")->setChecked(true);
    ASSERT_TRUE(clickItem(files, QStringLiteral("one.dic")));
    EXPECT_EQ(w->dictionary().dicItem(), 3);  // "Объединять словари": it joins
    EXPECT_EQ(child<QLineEdit>(*w, "entryCountBox")->text(), QStringLiteral("3"));
}

TEST_F(WindowTest, EngineListChoosesAndSetsVoice) {
    auto w = makeWindow(&engine);
    QListWidget* list = child<QListWidget>(*w, "lstEngine");
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(3)->text(), QStringLiteral("Голос 4"));
    // The full list of selections is compared, so the window must set the voice exactly once while
    // starting; a repeated selection would fail here even with the same voice.
    EXPECT_EQ(engine.selections, std::vector<int>{1});  // the first entry, at start
    EXPECT_EQ(w->voice(), "0");
    ASSERT_TRUE(clickItem(list, QStringLiteral("Голос 3")));
    EXPECT_EQ(engine.selectedEngine(), 3);
    EXPECT_EQ(w->voice(), "2");
}

// Two different kinds of missing speech: an engine that offers no voices, and no engine at all.
// Both must end in a message, and neither press may touch an engine that is not there.
TEST_F(WindowTest, NoEngineLeavesTheListAndVoiceEmpty) {
    FakeSpeechEngine none(std::vector<std::string>{});
    auto w = makeWindow(&none);
    EXPECT_EQ(child<QListWidget>(*w, "lstEngine")->count(), 0);
    EXPECT_EQ(w->voice(), "");
    QTest::mouseClick(child<QPushButton>(*w, "listenButton"), Qt::LeftButton);
    EXPECT_TRUE(none.spoken.empty());
    EXPECT_TRUE(statusText(*w).contains(QStringLiteral("голоса")));
    // Without an engine at all (it could not be started) the tester says so too.
    auto bare = makeWindow(nullptr);
    // The box is filled so that the message can be put down to the missing engine and not to an
    // empty text.
    child<QLineEdit>(*bare, "testPronunciationBox")->setText(QStringLiteral("кот"));
    QTest::mouseClick(child<QPushButton>(*bare, "speakTestButton"), Qt::LeftButton);
    EXPECT_TRUE(statusText(*bare).contains(QStringLiteral("произнести нечем")));
}

TEST_F(WindowTest, TestPhraseQueuesTheFiveTextsToTheLoudspeaker) {
    auto w = makeWindow(&engine);
    child<QSlider>(*w, "pauseSlider")->setValue(300);
    // Puts the engine in the state a finished chunk leaves, with a file name still set. Unless the
    // window clears it before speaking, the phrase would be written to that file instead of being
    // heard.
    engine.setOutputFile("/somewhere/0007.wav");  // as the last chunk left it
    QTest::mouseClick(child<QPushButton>(*w, "listenButton"), Qt::LeftButton);
    // The texts carry their voice as control tags: pitch 100, 130 or 90 and speed 136 or 150 are
    // the starting values for narration, speech and author. The first text has pause 0, the other
    // four the 300 set on the slider. Each doubled backslash is a single one in the text spoken.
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
    // Asserted before the loop, which reads five elements by index.
    ASSERT_EQ(engine.spoken.size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(utf8(engine.spoken[k].text), expected[k]) << k;
        EXPECT_EQ(engine.spoken[k].wav, "") << "text " << k << " went to a file";
    }
    // No audio device: the engine's background failure reaches the status box.
    engine.failInBackground("Нет звукового устройства");
    QTest::mouseClick(child<QPushButton>(*w, "listenButton"), Qt::LeftButton);
    EXPECT_EQ(engine.spoken.size(), 10u);
    QTRY_VERIFY_WITH_TIMEOUT(statusText(*w).contains(QStringLiteral("Нет звукового устройства")),
                             3000);
}

// What the window speaks is said as a reader says it while CheckNormalise is on.
TEST_F(WindowTest, CheckNormaliseSwitchesNormalisingOfWhatIsSpoken) {
    auto w = makeWindow(&engine);
    EXPECT_TRUE(child<QCheckBox>(*w, "CheckNormalise")->isChecked());
    // The tester stands on this tab, which has to be current for its button to be visible and take
    // the click.
    w->tabs()->setCurrentIndex(3);
    child<QLineEdit>(*w, "testPronunciationBox")->setText(QStringLiteral("Глава XII"));
    QTest::mouseClick(child<QPushButton>(*w, "speakTestButton"), Qt::LeftButton);
    // The text in the box stays the same for both presses, so the box alone explains the
    // difference: XII is read as the ordinal twelfth while it is ticked and passed on as written
    // when it is not.
    child<QCheckBox>(*w, "CheckNormalise")->setChecked(false);
    QTest::mouseClick(child<QPushButton>(*w, "speakTestButton"), Qt::LeftButton);
    ASSERT_EQ(engine.spoken.size(), 2u);
    EXPECT_EQ(utf8(engine.spoken[0].text), "Глава двенадцатая");
    EXPECT_EQ(utf8(engine.spoken[1].text), "Глава XII");
}

TEST_F(WindowTest, DictionaryTesterFailuresReachTheStatusBox) {
    auto w = makeWindow(&engine);
    w->tabs()->setCurrentIndex(3);
    child<QLineEdit>(*w, "testPronunciationBox")->setText(QStringLiteral("за<мок"));
    // The engine fails in the background, after speak() has returned.
    engine.onSpeak = [&](const FakeSpeechEngine::Spoken&) {
        QTimer::singleShot(50, [&] { engine.failInBackground("Нет звукового устройства"); });
    };
    QTest::mouseClick(child<QPushButton>(*w, "speakTestButton"), Qt::LeftButton);
    ASSERT_EQ(engine.spoken.size(), 1u);
    // Waiting here also runs the event loop, without which the 50 millisecond timer could not fire
    // and the window could not notice the failure.
    QTRY_VERIFY_WITH_TIMEOUT(statusText(*w).contains(QStringLiteral("Нет звукового устройства")),
                             3000);
    // The user is on "Словарь": the line below the tab shows it too.
    EXPECT_EQ(child<QStatusBar>(*w, "StatusBar")->currentMessage(),
              QStringLiteral("Нет звукового устройства"));
}

// Runs the text side alone: the single-file box turns speaking off, so the run is over when the
// click returns and its files can be checked at once.
TEST_F(WindowTest, TextOnlyRunWritesChunksAndKeepsTheWorkingLayout) {
    TempDir lib, work;
    writeBook(lib, "Книга.txt", 40);
    auto w = makeWindow(&engine);
    w->libraryPicker()->setFolder(QString::fromStdString(lib.str()));
    w->workPicker()->setFolder(QString::fromStdString(work.str()));
    ASSERT_TRUE(clickItem(child<QListWidget>(*w, "bookFileList"), QStringLiteral("Книга.txt")));
    child<QCheckBox>(*w, "singleFileCheck")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(*w, "startButton"), Qt::LeftButton);

    // Forty short lines end up in one numbered file, and the absence of 0002.txt shows that the
    // text was not split.
    EXPECT_TRUE(fs::exists(work.path() / "Книга" / "0001.txt"));
    EXPECT_FALSE(fs::exists(work.path() / "Книга" / "0002.txt"));
    EXPECT_TRUE(engine.spoken.empty());
    const auto resume = readCp1251Lines("Vocarta.tmp");
    // Asserted before the lines are read by position. The order is part of the format: the book's
    // name is the fourth line, as in the resume file written by hand in the idle stop test.
    ASSERT_EQ(resume.size(), 5u);  // the last one the cut's id
    EXPECT_EQ(resume[0], "1");
    EXPECT_EQ(resume[1], "1");
    EXPECT_EQ(resume[3], "Книга");
    // The working layout: the ten panels and the continue button hidden, stop offered.
    for (const char* name : kRunPanels) EXPECT_TRUE(child<QWidget>(*w, name)->isHidden()) << name;
    EXPECT_TRUE(child<QWidget>(*w, "continueButton")->isHidden());
    for (const char* name :
         {"finishButton", "sessionFrame", "bookPreview", "fileSizeBox", "listeningTimeFrame",
          "bookProgressBar", "chunkProgressBar", "currentChunkBox", "statusBox", "minimiseCheck",
          "trimTailsCheck", "shutDownCheck", "deleteWavCheck", "deleteTxtCheck",
          "encoderOptionsFrame", "pictureLabel", "pictureFrame"})
        EXPECT_FALSE(child<QWidget>(*w, name)->isHidden()) << name;
    EXPECT_FALSE(w->runInProgress());
    // The bar is compared with its own maximum, so the check does not depend on the unit it counts
    // in.
    EXPECT_EQ(child<QProgressBar>(*w, "bookProgressBar")->value(),
              child<QProgressBar>(*w, "bookProgressBar")->maximum());

    // Stop after a text-only run: settings saved, the resume file kept, quit asked for.
    QSignalSpy quit(w.get(), &MainWindow::quitRequested);
    QTest::mouseClick(child<QPushButton>(*w, "finishButton"), Qt::LeftButton);
    EXPECT_EQ(quit.count(), 1);
    EXPECT_TRUE(fs::exists("Vocarta.ini"));
    // Stopping must not clear the resume file, since a later session continues from it.
    EXPECT_EQ(readCp1251Lines("Vocarta.tmp")[1], "1");
}

TEST_F(WindowTest, ObserverFeedsTheBoxesAndClampsTheBars) {
    auto w = makeWindow(&engine);
    // The calls below are those a conversion makes while it works. Making them directly lets the
    // display be checked with values an ordinary small book would not give.
    conversion::ConversionObserver& o = w->observer();
    QProgressBar* book = child<QProgressBar>(*w, "bookProgressBar");
    QProgressBar* chunk = child<QProgressBar>(*w, "chunkProgressBar");
    o.bookProgressMaximum(10);
    // QProgressBar ignores a value outside its range, so without clamping the bar would stay where
    // it was instead of showing 10 of 10.
    o.bookProgress(25);  // past the end: the bar stays full
    EXPECT_EQ(book->maximum(), 10);
    EXPECT_EQ(book->value(), 10);
    // A maximum of 0 together with a minimum of 0 turns a Qt progress bar into an endless busy
    // indicator, so the window has to keep it at 1 or more.
    o.chunkProgressMaximum(0);  // a bar cannot run to 0
    EXPECT_GE(chunk->maximum(), 1);
    // Both numbers are too large for the int a progress bar takes, and their low 32 bits are zero.
    // Cutting them down would give 0, so the pair has to be scaled together to leave a value above
    // it.
    o.chunkProgressMaximum(std::int64_t{1} << 40);
    o.chunkProgress(std::int64_t{1} << 39);
    EXPECT_GT(chunk->value(), 0);
    o.chunkNumber("0007");
    EXPECT_EQ(child<QLineEdit>(*w, "currentChunkBox")->text(), QStringLiteral("0007"));
    o.status("запись аудиофайла");
    o.warning("Фрагмент 0002 не превратился в MP3");
    // Status texts and warnings go to the same box, one line after another, and a later message
    // does not replace an earlier one.
    EXPECT_TRUE(statusText(*w).endsWith(
        QStringLiteral("запись аудиофайла\nФрагмент 0002 не превратился в MP3")));
    o.stopButtonVisible(false);
    EXPECT_TRUE(child<QWidget>(*w, "finishButton")->isHidden());
    o.panelsVisible(false);
    EXPECT_TRUE(child<QWidget>(*w, "dictionaryFrame")->isHidden());
    o.panelsVisible(true);
    EXPECT_FALSE(child<QWidget>(*w, "dictionaryFrame")->isHidden());
}

// A start that cannot happen has to leave no trace of a run: the panels are back, the start button
// can be pressed again, and no resume file exists that would offer a book to continue.
TEST_F(WindowTest, StartWithoutABookSaysSoAndGivesThePanelsBack) {
    auto w = makeWindow(&engine);
    QTest::mouseClick(child<QPushButton>(*w, "startButton"), Qt::LeftButton);
    EXPECT_FALSE(statusText(*w).isEmpty());
    EXPECT_FALSE(child<QWidget>(*w, "bookSourceFrame")->isHidden());
    EXPECT_FALSE(w->runInProgress());
    EXPECT_TRUE(child<QPushButton>(*w, "startButton")->isEnabled());
    EXPECT_FALSE(fs::exists("Vocarta.tmp"));
}

TEST_F(WindowTest, StopWhileIdleSavesSettingsAndKeepsTheResumeFile) {
    // Written before the window opens, as if left by an earlier session, so the test can tell at
    // the end whether idling and stopping changed it.
    writeCp1251Lines("Vocarta.tmp", {"7", "20", dir.str() + "/", "Книга"});
    auto w = makeWindow(&engine);
    QSignalSpy quit(w.get(), &MainWindow::quitRequested);
    // Nothing runs: the program would end, so it asks; «Нет» changes nothing.
    questions().answers = {false};
    QTest::mouseClick(child<QPushButton>(*w, "finishButton"), Qt::LeftButton);
    ASSERT_EQ(questions().asked.size(), 1u);
    EXPECT_TRUE(questions().asked[0].contains(QStringLiteral("Закончить сеанс")));
    EXPECT_EQ(quit.count(), 0);
    EXPECT_FALSE(fs::exists("Vocarta.ini"));
    QTest::mouseClick(child<QPushButton>(*w, "finishButton"), Qt::LeftButton);
    EXPECT_EQ(quit.count(), 1);
    EXPECT_TRUE(fs::exists("Vocarta.ini"));
    EXPECT_EQ(readCp1251Lines("Vocarta.tmp")[0], "7");
    EXPECT_EQ(readCp1251Lines("Vocarta.tmp")[1], "20");
}

TEST_F(WindowTest, SettingsButtonsSayWhatTheyDid) {
    auto w = makeWindow(&engine);
    const QString ini = QString::fromStdString((dir.path() / "Vocarta.ini").string());
    // The order of the rows matters: the folder starts without a settings file, and the two saves
    // create the one that the two loads then find. The expected texts are built at run time
    // because they hold the folder's full path.
    const struct {
        const char* button;
        QString expected;
    } cases[] = {
        {"savePresetsButton", QStringLiteral("Настройки сохранены в «%1»").arg(ini)},
        {"saveSettingsButton", QStringLiteral("Настройки сохранены в «%1»").arg(ini)},
        {"loadPresetsButton", QStringLiteral("Настройки загружены из «%1»").arg(ini)},
        {"loadSettingsButton", QStringLiteral("Настройки загружены из «%1»").arg(ini)},
    };
    for (const auto& c : cases) {
        // Emptied before each press so that the exact comparison covers this button's message and
        // nothing from the one before.
        child<QPlainTextEdit>(*w, "statusBox")->clear();
        QTest::mouseClick(child<QPushButton>(*w, c.button), Qt::LeftButton);
        EXPECT_EQ(statusText(*w), c.expected) << c.button;
    }
}

TEST_F(WindowTest, SecondPressStopsTheTestPhrase) {
    auto w = makeWindow(&engine);
    // A large number of polls keeps the first text unfinished for the length of the test, unlike
    // the fixture's 0, with which the phrase would be over before the second press.
    engine.pollsPerText = 1000000;  // still being spoken
    QTest::mouseClick(child<QPushButton>(*w, "listenButton"), Qt::LeftButton);
    ASSERT_EQ(engine.spoken.size(), 5u);
    // Taken after the first press, as starting the phrase may itself stop the engine. The second
    // press must add exactly one stop to that.
    const int stops = engine.stops;
    QTest::mouseClick(child<QPushButton>(*w, "listenButton"), Qt::LeftButton);
    EXPECT_EQ(engine.spoken.size(), 5u);  // nothing queued after it
    EXPECT_EQ(engine.stops, stops + 1);
    EXPECT_TRUE(statusText(*w).endsWith(QStringLiteral("Тестовая фраза остановлена")));
    // Once it is over, a press speaks it again.
    QTest::mouseClick(child<QPushButton>(*w, "listenButton"), Qt::LeftButton);
    // The five texts of the first press and five of the third; the second one stopped the phrase
    // and queued none.
    EXPECT_EQ(engine.spoken.size(), 10u);
}

// At the design size a long title changes neither the right column nor the boxes beside
// the preview; a long file name can be scrolled to instead of being cut.
TEST_F(WindowTest, LongTitlesKeepTheLayoutInPlace) {
    TempDir lib;
    const std::string longName =
        "Очень длинное название книги, которое не помещается ни в какую кнопку.txt";
    writeBook(lib, "Кот.txt", 5);
    // The second book differs in length as well as in title: its 5000 lines come to 98893 bytes,
    // an estimate of about 1.8 hours, so the boxes for size and time get other texts too.
    writeBook(lib, longName, 5000);
    auto w = makeWindow(&engine);
    w->resize(800, 538);
    w->tabs()->setCurrentIndex(0);
    w->libraryPicker()->setFolder(QString::fromStdString(lib.str()));
    QListWidget* files = child<QListWidget>(*w, "bookFileList");
    ASSERT_TRUE(clickItem(files, QStringLiteral("Кот.txt")));
    QCoreApplication::processEvents();
    // Positions are taken relative to the window and not to the parent, so a widget is also seen
    // to move when the frame around it does.
    auto place = [&](const char* name) {
        QWidget* c = child<QWidget>(*w, name);
        return QRect(c->mapTo(w.get(), QPoint(0, 0)), c->size());
    };
    const char* const watched[] = {"startFrame",       "bookToolsFrame", "recodeButton",
                                   "listeningTimeBox", "bookPreview",    "bookSourceFrame"};
    std::vector<QRect> before;
    // Recorded with the short title already chosen, so the comparison is between two books and not
    // between an empty window and a filled one.
    for (const char* n : watched) before.push_back(place(n));

    ASSERT_TRUE(clickItem(files, QString::fromStdString(longName)));
    QCoreApplication::processEvents();
    for (std::size_t k = 0; k < std::size(watched); ++k)
        EXPECT_EQ(place(watched[k]), before[k]) << watched[k];
    QLineEdit* estimate = child<QLineEdit>(*w, "listeningTimeBox");
    // Besides staying in place, the box has to be wide enough for its new text, with 8 pixels to
    // spare for its frame and margins.
    EXPECT_GE(estimate->width(), estimate->fontMetrics().horizontalAdvance(estimate->text()) + 8)
        << estimate->text().toStdString();
    // A scroll range above 0 means that the list lays the name out at its full width, wider than
    // the view, instead of shortening it.
    EXPECT_GT(files->horizontalScrollBar()->maximum(), 0);
}

// Here the ampersands that the caption test strips are what is looked for: a tab or one of these
// buttons without one has no Alt shortcut.
TEST_F(WindowTest, KeyboardMnemonicsAndTabOrder) {
    auto w = makeWindow(&engine);
    QTabWidget* tabs = child<QTabWidget>(*w, "mainTabs");
    for (int t = 0; t < tabs->count(); ++t)
        EXPECT_TRUE(tabs->tabText(t).contains('&')) << tabs->tabText(t).toStdString();
    for (const char* b : {"startButton", "continueButton", "finishButton"})
        EXPECT_TRUE(child<QPushButton>(*w, b)->text().contains('&')) << b;
    // Each name is followed by the widget Tab must go to next. A control inserted between two of
    // them belongs in this list as well.
    const char* const order[] = {"bookFileList",       "bookPreview",       "startButton",
                                 "continueButton",     "cmdStopRun",        "finishButton",
                                 "saveSettingsButton", "loadSettingsButton"};
    // The next stop of Tab: the next widget in the chain that takes focus and is not a
    // part of the one before (a list's viewport).
    auto nextStop = [](QWidget* from) {
        // Walks the focus chain and stops at the starting widget if it comes full circle, so it
        // ends even when nothing else takes focus. Hidden and disabled widgets are not skipped, so
        // buttons shown just in one of the layouts keep their place in the order.
        QWidget* n = from->nextInFocusChain();
        while (n != from && (n->focusPolicy() == Qt::NoFocus || from->isAncestorOf(n)))
            n = n->nextInFocusChain();
        return n->objectName().toStdString();
    };
    // Starts at 1 because each step compares a name with the stop found after the one before it;
    // eight names give seven steps.
    for (std::size_t k = 1; k < std::size(order); ++k)
        EXPECT_EQ(nextStop(child<QWidget>(*w, order[k - 1])), order[k]) << order[k - 1];
}

TEST_F(WindowTest, WindowKeepsItsSizeAndPlace) {
    {
        auto w = makeWindow(&engine);
        // A size different from the design size of 800 by 538, so that a window which forgot it
        // would open visibly wrong.
        w->resize(911, 622);
        // The platform window takes the new size through its own events; on a loaded
        // machine that can take more than one round.
        for (int i = 0; i < 400 && w->windowHandle() &&
                        w->windowHandle()->geometry().size() != QSize(911, 622);
             ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(5);
        }
        w->close();
    }
    auto w = makeWindow(&engine);
    // The second window was given no size by the test, so it must have taken this one from what
    // the first stored on closing.
    EXPECT_EQ(w->size(), QSize(911, 622));
    w->resize(800, 538);
    w->close();  // the next windows start at the design size again
}

}  // namespace
}  // namespace vocarta::testing
