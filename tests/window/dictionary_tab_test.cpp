// The "Словарь" tab driven through its widgets, offscreen.
#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "dictionary/dictionary.h"
#include "support/test_support.h"
#include "window/dictionary_tab.h"
#include "window_test_support.h"

namespace vd = vocarta::dictionary;
using vocarta::testing::child;
using vocarta::testing::cp;
using vocarta::testing::FakeSpeechEngine;
using vocarta::testing::qtApp;
using vocarta::testing::readCp1251Lines;
using vocarta::testing::TempDir;
using vocarta::window::DictionaryTab;
using Lines = std::vector<std::string>;

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Reads the model, not the painted view, so rows scrolled out of sight are included.
Lines listTexts(DictionaryTab& tab, const char* name) {
    Lines v;
    auto* view = child<QListView>(tab, name);
    for (int r = 0; r < view->model()->rowCount(); ++r)
        v.push_back(view->model()->index(r, 0).data().toString().toStdString());
    return v;
}

void clickRow(DictionaryTab& tab, const char* list, int row) {
    auto* view = child<QListView>(tab, list);
    const QModelIndex idx = view->model()->index(row, 0);
    // Scrolling comes first because `visualRect` is in viewport coordinates: for a row out of view
    // the click would land outside. The viewport, not the view, receives an item view's mouse
    // events.
    view->scrollTo(idx);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(idx).center());
}

void click(DictionaryTab& tab, const char* button) {
    QTest::mouseClick(child<QPushButton>(tab, button), Qt::LeftButton);
}

QString text(DictionaryTab& tab, const char* box) {
    return child<QLineEdit>(tab, box)->text();
}
// `setText` does not emit `textEdited`, so to the tab this is not typing. A test that depends on a
// user typing has to send keys instead.
void setText(DictionaryTab& tab, const char* box, const char* t) {
    child<QLineEdit>(tab, box)->setText(u(t));
}

// A tab over a small dictionary. The dictionary and the engine hold text in the form `cp()` gives,
// while the widgets hold Unicode, so tests convert on one side and use `u()` on the other.
struct Fixture {
    // The comma runs `qtApp()` first and then yields `dict`, so a QApplication exists before the
    // first widget is built.
    Fixture(const Lines& markerLines) : tab((qtApp(), dict), &engine) {
        // The scripted questions are shared between tests, so answers and records left by an
        // earlier one are cleared here.
        vocarta::testing::questions().reset();
        std::vector<std::string> lines;
        for (auto& l : markerLines) lines.push_back(cp(l));
        dict.loadLines(lines, false);
        tab.setDictionaryFolder(QString::fromStdString(dir.str()));
        // The lines were loaded into the dictionary directly, without the tab's knowledge; until
        // this call its lists and counts would not match.
        tab.refreshFromDictionary();
        tab.resize(1200, 900);
        tab.show();
        // Lets the layout settle after `show()`, so the mouse clicks in the tests hit widgets at
        // their final places.
        QApplication::processEvents();
    }
    TempDir dir;
    vd::Dictionary dict;
    FakeSpeechEngine engine;
    // Declared last because it refers to `dict` and `engine`: it is built after them and destroyed
    // before them.
    DictionaryTab tab;
};

// One case for each tool: a repeated «кот», two readings of «замок», and a word combination whose
// right side contains the separate entry «добрый». Loading keeps the repeat, so six lines make six
// entries.
const Lines kSample{
    "кот=ко<т",      "кот=ко<т", "замок=за<мок", "замок=замо<к", "добрый день=добрый де<нь",
    "добрый=до<брый"};

TEST(DictionaryTab, ControlsCarryTheirNamesCaptionsAndTooltips) {
    Fixture f(kSample);
    struct Btn {
        const char* name;
        const char* caption;
        const char* tip;
    };
    const Btn buttons[] = {
        {"addGlitchButton", "Глюки", "Добавить в ГЛЮКИ"},
        {"addPhraseButton", "Словосочетания", "Добавить в СЛОВОСОЧЕТАНИЯ"},
        {"addNameButton", "Имена и названия", "Добавить в ИМЕНА И НАЗВАНИЯ"},
        {"addMainButton", "Основной словарь", "Добавить в ОСНОВНОЙ СЛОВАРЬ"},
        {"addRuleButton", "Общие правила", "Добавить в ОБЩИЕ ПРАВИЛА"},
        {"applyEditsButton", "Занести исправления в словарь",
         "Нажмите, если Вы корректировали эти записи"},
        {"saveDictionaryButton", "Сохранить словарь", "Сохраняет Ваши изменения в текущем словаре"},
        {"removeRepeatsButton", "Удалить повторы", "Убирает повторы и пустые строчки"},
        {"findDiscrepanciesButton", "Найти разночтения",
         "Ишет разные правила для одного и того же слова"},
        {"speakPlainButton", "=",
         "Произнести стандартными средствами SAPI-4 (без использования словарей)"},
        {"speakTestButton", "Проверить ", nullptr},
        {"skipPairButton", "пропустить", nullptr},
        {"complexCheckButton", nullptr, "Комплексная проверка словаря"},
        {"deleteFirstButton", nullptr, "Удалить запись!"},
        {"deleteSecondButton", nullptr, "Удалить запись!"},
        {"saveFirstButton", nullptr, "Занести исправления в словарь"},
        {"saveSecondButton", nullptr, "Занести исправления в словарь"},
        {"skipBlockButton", nullptr, "пропустить блок"},
    };
    for (auto& b : buttons) {
        auto* w = child<QPushButton>(f.tab, b.name);
        ASSERT_NE(w, nullptr);
        // A null caption or tooltip in the table means that it is not compared for that button.
        if (b.caption) {
            EXPECT_EQ(w->text(), u(b.caption)) << b.name;
        }
        if (b.tip) {
            EXPECT_EQ(w->toolTip(), u(b.tip)) << b.name;
        }
    }
    // k - 24 turns 25..33 into 1..9, so the names looked up are speakRow1 to speakRow9.
    for (int k = 25; k <= 33; ++k)
        child<QPushButton>(f.tab, ("speakRow" + std::to_string(k - 24)).c_str());
    const std::pair<const char*, const char*> listTips[] = {
        {"glitchesList", "Блок словаря ГЛЮКИ"},
        {"phrasesList", "Блок словаря СЛОВОСОЧЕТАНИЯ"},
        {"namesList", "Блок словаря ИМЕНА И НАЗВАНИЯ"},
        {"mainList", "ОСНОВНОЙ блок словаря"},
        {"rulesList", "Блок словаря ОБЩИЕ ПРАВИЛА"}};
    for (auto& [n, t] : listTips) EXPECT_EQ(child<QListView>(f.tab, n)->toolTip(), u(t));
    for (const char* n : {"editRow1",       "editRow2",
                          "editRow3",       "editRow4",
                          "editRow5",       "editRow6",
                          "editRow7",       "editRow8",
                          "editRow9",       "versionBox",
                          "entryCountBox",  "glitchesCount",
                          "phrasesCount",   "namesCount",
                          "mainCount",      "rulesCount",
                          "firstBlockBox",  "firstEntryBox",
                          "secondBlockBox", "secondEntryBox",
                          "testWordBox",    "testPronunciationBox"})
        child<QLineEdit>(f.tab, n);
    EXPECT_EQ(child<QLineEdit>(f.tab, "entryCountBox")->toolTip(), u("Количество записей"));
    EXPECT_EQ(child<QCheckBox>(f.tab, "mergeDictionariesCheck")->text(), u("Объединять словари"));
    EXPECT_EQ(child<QLabel>(f.tab, "versionLabel")->text(), u("Версия словаря"));
    EXPECT_EQ(child<QLabel>(f.tab, "firstEntryLabel")->text(), u("запись блока  "));
    EXPECT_EQ(child<QLabel>(f.tab, "secondEntryLabel")->text(), u("перекрывается записью блока"));
    EXPECT_EQ(child<QGroupBox>(f.tab, "overlapFrame")->title(), u("анализ наложений словаря"));
    // The overlap frame stays hidden until a complex check has a pair to show.
    EXPECT_FALSE(child<QGroupBox>(f.tab, "overlapFrame")->isVisible());
    EXPECT_NE(f.tab.findChild<QTimer*>(u("waitTimer")), nullptr);
    // After the load: dicItem and the block counts; entries shown with their spaces.
    EXPECT_EQ(text(f.tab, "entryCountBox"), u("6"));
    EXPECT_EQ(text(f.tab, "phrasesCount"), u("1"));
    EXPECT_EQ(text(f.tab, "mainCount"), u("5"));
    EXPECT_EQ(listTexts(f.tab, "phrasesList"), Lines{" добрый день = добрый де<нь "});
    // `grab()` makes the view paint itself into a picture, which runs the drawing code even
    // offscreen. What was drawn is not compared.
    EXPECT_FALSE(child<QListView>(f.tab, "mainList")->grab().isNull());  // the space markers paint
    f.tab.mergeDictionariesCheck->setChecked(true);
    EXPECT_TRUE(f.tab.mergeChecked());
}

// The whole editing road: add, write back, the two tools, the complex check with an answer,
// save, reload.
TEST(DictionaryTab, EditCheckSaveAndReload) {
    Fixture f(kSample);
    setText(f.tab, "testWordBox", "облако");
    setText(f.tab, "testPronunciationBox", "о<блако");
    click(f.tab, "addMainButton");
    // An added entry lands in the middle row with a space after '=' but none before it or at the
    // end. The correction below brings it to the form of the other entries.
    EXPECT_EQ(text(f.tab, "editRow5"), u(" облако= о<блако"));
    EXPECT_TRUE(text(f.tab, "testWordBox").isEmpty());
    EXPECT_TRUE(text(f.tab, "testPronunciationBox").isEmpty());
    // An addition is also written to new.dic at once, without the padding, before the dictionary
    // itself is saved.
    EXPECT_EQ(readCp1251Lines(f.dir.file("new.dic")), Lines{"облако=о<блако"});
    EXPECT_EQ(text(f.tab, "mainCount"), u("5"));  // count boxes are not updated by adds

    // Correct the new entry in place; the write-back's removal drops the repeated "кот" and
    // its conflict search shows the two readings of "замок".
    setText(f.tab, "editRow5", " облако = о<блако ");
    click(f.tab, "applyEditsButton");
    // 5 entries + «облако» - 1 repeated «кот» = 5.
    EXPECT_EQ(listTexts(f.tab, "mainList"),
              (Lines{" добрый = до<брый ", " замок = за<мок ", " замок = замо<к ", " кот = ко<т ",
                     " облако = о<блако "}));
    EXPECT_EQ(f.tab.removeRepeatsButton->text(), u("Удалено 1 повторов"));
    // Row 5 is the centre, and smaller row numbers stand for later entries. With the first «замок»
    // at index 1, row 4 shows index 2, row 6 shows index 0, and row 7 would be index -1, so it is
    // empty.
    EXPECT_EQ(text(f.tab, "editRow5"), u(" замок = за<мок "));
    EXPECT_EQ(text(f.tab, "editRow4"), u(" замок = замо<к "));
    EXPECT_EQ(text(f.tab, "editRow6"), u(" добрый = до<брый "));
    EXPECT_TRUE(text(f.tab, "editRow7").isEmpty());

    click(f.tab, "removeRepeatsButton");
    EXPECT_EQ(f.tab.removeRepeatsButton->text(), u("Удалено 0 повторов"));
    EXPECT_EQ(text(f.tab, "entryCountBox"), u("6"));  // entries left in all blocks
    // Emptied first, so the text expected below can only come from the new search and not from the
    // previous one.
    setText(f.tab, "editRow5", "");
    click(f.tab, "findDiscrepanciesButton");
    EXPECT_EQ(text(f.tab, "editRow5"), u(" замок = за<мок "));

    // Keep one reading: empty its row and write back; nothing else conflicts.
    setText(f.tab, "editRow5", "");
    click(f.tab, "applyEditsButton");
    EXPECT_TRUE(text(f.tab, "editRow5").isEmpty());
    EXPECT_EQ(listTexts(f.tab, "mainList").size(), 4u);

    // The complex check: the word combination is overlapped by "добрый"; the scripted answer
    // corrects the combination through firstEntryBox.
    int shown = 0;
    // The check runs inside the button click and handles events while it waits, so this handler is
    // called before `click` returns. The locals captured by reference are still alive then.
    QObject::connect(&f.tab, &DictionaryTab::overlapShown, &f.tab, [&] {
        ++shown;
        EXPECT_TRUE(f.tab.overlapFrame->isVisible());
        EXPECT_EQ(text(f.tab, "firstBlockBox"), u("Словосочетания"));
        EXPECT_EQ(text(f.tab, "secondBlockBox"), u("Основной словарь"));
        EXPECT_EQ(text(f.tab, "firstEntryBox"), u(" добрый день = добрый де<нь "));
        EXPECT_EQ(text(f.tab, "secondEntryBox"), u(" добрый = до<брый "));
        // The answer is queued, not given here: it runs after this handler has returned and the
        // check has begun to wait.
        QTimer::singleShot(0, &f.tab, [&] {
            // An overlap is looked for in the first entry's right side. There «добрый» becomes
            // «до<брый», which no longer contains the plain word.
            setText(f.tab, "firstEntryBox", " добрый день = до<брый де<нь ");
            click(f.tab, "saveFirstButton");
        });
    });
    click(f.tab, "complexCheckButton");
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(f.tab.overlapFrame->isVisible());
    EXPECT_FALSE(f.tab.waiting());
    // 4 main entries + 1 word combination.
    EXPECT_EQ(text(f.tab, "entryCountBox"), u("5"));  // entries before the check's removal
    EXPECT_EQ(text(f.tab, "phrasesCount"), u("1"));
    EXPECT_EQ(text(f.tab, "mainCount"), u("4"));

    setText(f.tab, "versionBox", "00042");
    // Created just before the save, so the messages of the earlier tools are not counted.
    QSignalSpy status(&f.tab, &DictionaryTab::statusMessage);
    click(f.tab, "saveDictionaryButton");
    const std::string saved = f.dir.file("Vocarta_00042.dic");
    ASSERT_EQ(status.count(), 1);
    EXPECT_TRUE(status[0][0].toString().contains(QString::fromStdString(saved)));
    // Saving closes the list of additions with a line naming the version. Only «облако» is listed:
    // corrections and deletions do not go to this file.
    EXPECT_EQ(readCp1251Lines(f.dir.file("new.dic")),
              (Lines{"облако=о<блако", "______Добавлены в Vocarta_00042______",
                     "================================="}));

    // Loading without merging replaces the dictionary in memory, so what is compared next comes
    // from the saved file. The version keeps its leading zeros on the way.
    f.dict.load(saved, false);
    f.tab.refreshFromDictionary();
    EXPECT_EQ(listTexts(f.tab, "phrasesList"), Lines{" добрый день = до<брый де<нь "});
    EXPECT_EQ(listTexts(f.tab, "mainList"), (Lines{" добрый = до<брый ", " замок = замо<к ",
                                                   " кот = ко<т ", " облако = о<блако "}));
    EXPECT_EQ(text(f.tab, "versionBox"), u("00042"));
}

TEST(DictionaryTab, WriteBackWithoutNeighbourhoodOnlyReports) {
    Fixture f(kSample);
    // Sorted, the block is добрый, замок, замок, кот, кот, so index 3 is the first «кот».
    clickRow(f.tab, "mainList", 3);
    EXPECT_EQ(text(f.tab, "editRow5"), u(" кот = ко<т "));
    f.dict.loadLines({cp("кот=ко<т")}, true);  // a load (merge) ends the neighbourhood
    f.tab.refreshFromDictionary();
    const Lines before = listTexts(f.tab, "mainList");
    // The rows no longer stand for positions in the list, so writing this text back could
    // overwrite an unrelated entry. It must be refused, with the typed text left in place for the
    // user.
    setText(f.tab, "editRow5", "чужое=ч");
    QSignalSpy status(&f.tab, &DictionaryTab::statusMessage);
    click(f.tab, "applyEditsButton");
    ASSERT_EQ(status.count(), 1);
    EXPECT_TRUE(status[0][0].toString().contains(u("не занесены")));
    EXPECT_EQ(listTexts(f.tab, "mainList"), before);
    EXPECT_EQ(text(f.tab, "editRow5"), u("чужое=ч"));
}

TEST(DictionaryTab, TesterAndSpeakButtonsGoToTheLoudspeaker) {
    Fixture f({"замок=за<мок", "кот=ко<т"});
    clickRow(f.tab, "mainList", 0);
    setText(f.tab, "testWordBox", "замок");
    // With a file still set as output, the speech would go into that file. The empty `wav` of the
    // spoken items below shows that the buttons switch back to the loudspeaker first.
    f.engine.setOutputFile(f.dir.file("0007.wav"));  // as the last chunk left it
    click(f.tab, "speakPlainButton");
    EXPECT_EQ(text(f.tab, "testPronunciationBox"), u("замок"));
    // Row 5 was filled by the click on the list; speaking the plain word has to clear the rows
    // again.
    for (const char* r : {"editRow1", "editRow4", "editRow5", "editRow9"})
        EXPECT_TRUE(text(f.tab, r).isEmpty());
    setText(f.tab, "testPronunciationBox", "за<мок");
    click(f.tab, "speakTestButton");
    EXPECT_EQ(text(f.tab, "testWordBox"), u("замок"));
    EXPECT_EQ(f.engine.texts(), (Lines{cp("замок"), cp("за<мок")}));  // no dictionary applied
    for (const auto& s : f.engine.spoken) EXPECT_EQ(s.wav, "");

    clickRow(f.tab, "mainList", 1);
    click(f.tab, "speakRow5");  // editRow5: " кот = ко<т "
    // Only the part after '=' is spoken, with its surrounding spaces.
    EXPECT_EQ(f.engine.spoken.back().text, cp(" ко<т "));
    setText(f.tab, "editRow1", "кот");
    click(f.tab, "speakRow1");
    // Two phrases from the tester and one from row 5; the row without '=' adds nothing.
    EXPECT_EQ(f.engine.spoken.size(), 3u);  // no "=": silent
    // The rows still stand for their positions after speaking.
    EXPECT_TRUE(f.tab.editor().neighbourhoodShown());
}

TEST(DictionaryTab, TimeoutLeavesTheFrameAndLateAnswersTouchOnlyShownEntries) {
    // One entry for each of three blocks. The starred line goes to the rules and is shown without
    // its stars or any padding.
    Fixture f({"добрый день=добрый де<нь", "добрый=до<брый", "*рый*=ры<й"});
    f.tab.setAnswerWaitSeconds(0.05);
    int shown = 0;
    QObject::connect(&f.tab, &DictionaryTab::overlapShown, &f.tab, [&] { ++shown; });
    click(f.tab, "complexCheckButton");
    // The pairs are combination and main entry, combination and rule, main entry and rule: «рый»
    // is part of both «добрый» and «до<брый».
    EXPECT_EQ(shown, 3);  // no answers: every overlap waited out
    // The last pair stays on screen after the scan has ended, so its buttons have to work without
    // a check running.
    EXPECT_TRUE(f.tab.overlapFrame->isVisible());
    EXPECT_EQ(text(f.tab, "firstEntryBox"), u(" добрый = до<брый "));
    EXPECT_EQ(text(f.tab, "secondEntryBox"), u("рый=ры<й"));
    EXPECT_EQ(text(f.tab, "entryCountBox"), u("3"));

    // The shown second entry still stands where it was: the late answer deletes it.
    click(f.tab, "deleteSecondButton");
    EXPECT_FALSE(f.tab.overlapFrame->isVisible());
    EXPECT_TRUE(listTexts(f.tab, "rulesList").empty());

    // Again, but the shown first entry moves away before the answer: nothing changes.
    f.dict.block(6).insertSorted(cp("рый=ры<й"));
    click(f.tab, "complexCheckButton");
    ASSERT_TRUE(f.tab.overlapFrame->isVisible());
    // «а» sorts before «добрый» and pushes it from index 0 to 1. Deleting by the remembered
    // position alone would now remove «а».
    f.dict.block(5).insertSorted(cp(" а = а "));  // another tool, positions move
    f.tab.refreshFromDictionary();
    QSignalSpy status(&f.tab, &DictionaryTab::statusMessage);
    click(f.tab, "deleteFirstButton");
    ASSERT_EQ(status.count(), 1);
    EXPECT_TRUE(status[0][0].toString().contains(u("не изменён")));
    EXPECT_EQ(listTexts(f.tab, "mainList"), (Lines{" а = а ", " добрый = до<брый "}));
}

TEST(DictionaryTab, SkipBlockAnswerDuringTheWait) {
    Fixture f({"аа бб=x", "вв гг=y", "x=x", "y=y"});
    Lines seen;
    QObject::connect(&f.tab, &DictionaryTab::overlapShown, &f.tab, [&] {
        seen.push_back((text(f.tab, "firstEntryBox") + u(" / ") + text(f.tab, "secondEntryBox"))
                           .toStdString());
        // Chosen here and captured by value, because this local is gone when the timer fires. Only
        // the first pair is answered with the block skip.
        const char* answer = seen.size() == 1 ? "skipBlockButton" : "skipPairButton";
        QTimer::singleShot(0, &f.tab, [&f, answer] { click(f.tab, answer); });
    });
    click(f.tab, "complexCheckButton");
    // phrasesList: " аа бб = x ", " вв гг = y "; mainList: " x = x ", " y = y ". The first pair is
    // skipped with its block: the scan leaves the combinations and goes on with the main
    // block, whose entries each overlap themselves.
    // (A plain skip would show " аа бб = x  /  x = x " next.)
    EXPECT_EQ(seen, (Lines{" вв гг = y  /  y = y ", " y = y  /  y = y ", " x = x  /  x = x "}));
    EXPECT_FALSE(f.tab.waiting());
}

}  // namespace

namespace {

// A correction being typed holds the wait: the answer given long after the wait would have
// run out still reaches the scan, by Enter in the entry box.
TEST(DictionaryTab, TypingACorrectionHoldsTheWait) {
    Fixture f({"добрый день=добрый де<нь", "добрый=до<брый"});
    // The wait is 50 ms, while the answer below comes about 300 ms after the typing.
    f.tab.setAnswerWaitSeconds(0.05);
    auto* first = child<QLineEdit>(f.tab, "firstEntryBox");
    QString countdown;
    QObject::connect(&f.tab, &DictionaryTab::overlapShown, &f.tab, [&] {
        // Entries are numbered across the blocks: the combination is the first of two.
        EXPECT_TRUE(child<QLabel>(f.tab, "Countdown")->text().contains(u("запись 1 из 2")))
            << child<QLabel>(f.tab, "Countdown")->text().toStdString();
        QTimer::singleShot(0, &f.tab, [&] {
            // The cursor starts at the beginning of the box, so End comes first. The "x" then
            // follows the trailing space, which gives the «де<нь x» looked for below. Real key
            // events are sent because it is typing that holds the wait.
            QTest::keyClick(first, Qt::Key_End);
            QTest::keyClicks(first, "x");
            // Well past the wait: still waiting, and the countdown says why.
            QTimer::singleShot(300, &f.tab, [&] {
                // Read before Enter ends the wait, and compared after the check has returned.
                countdown = child<QLabel>(f.tab, "Countdown")->text();
                EXPECT_TRUE(f.tab.waiting());
                QTest::keyClick(first, Qt::Key_Return);
            });
        });
    });
    QSignalSpy status(&f.tab, &DictionaryTab::statusMessage);
    click(f.tab, "complexCheckButton");
    EXPECT_TRUE(countdown.contains(u("остановлено"))) << countdown.toStdString();
    ASSERT_EQ(listTexts(f.tab, "phrasesList").size(), 1u);
    EXPECT_NE(listTexts(f.tab, "phrasesList")[0].find("де<нь x"), std::string::npos)
        << listTexts(f.tab, "phrasesList")[0];
    ASSERT_FALSE(status.isEmpty());
    // The corrected combination still contains «добрый», yet the count is 1: the scan moves on
    // after an answer and does not show the same pair again.
    EXPECT_TRUE(status.back()[0].toString().contains(u("закончена: показано 1 наложение")))
        << status.back()[0].toString().toStdString();
}

// Escape skips a pair, a delete is asked about first (and «Нет» deletes nothing), and the
// check can be left at any pair.
TEST(DictionaryTab, ComplexCheckKeysQuestionsAndLeaving) {
    Fixture f({"добрый день=добрый де<нь", "добрый=до<брый", "*рый*=ры<й"});
    Lines seen;
    std::vector<QRect> frames;
    QObject::connect(&f.tab, &DictionaryTab::overlapShown, &f.tab, [&] {
        seen.push_back((text(f.tab, "firstEntryBox") + u(" / ") + text(f.tab, "secondEntryBox"))
                           .toStdString());
        frames.push_back(f.tab.overlapFrame->geometry());
        // A long rule shows from its start.
        EXPECT_EQ(child<QLineEdit>(f.tab, "firstEntryBox")->cursorPosition(), 0);
        QTimer::singleShot(0, &f.tab, [&] {
            // `seen` is read when the timer fires: size 1 means that the first pair is on screen,
            // and anything later is answered by the refused deletion and the stop.
            if (seen.size() == 1) {
                QTest::keyClick(child<QLineEdit>(f.tab, "secondEntryBox"), Qt::Key_Escape);
                return;
            }
            // Scripts «Нет» for the question that the delete button is about to ask.
            vocarta::testing::questions().answers = {false};
            click(f.tab, "deleteSecondButton");
            EXPECT_TRUE(f.tab.waiting());  // still on the same pair
            click(f.tab, "StopCheck");
        });
    });
    QSignalSpy status(&f.tab, &DictionaryTab::statusMessage);
    click(f.tab, "complexCheckButton");
    // This dictionary has three overlaps; the third, «добрый» with the rule, is missing because
    // the check was stopped at the second.
    EXPECT_EQ(seen, (Lines{" добрый день = добрый де<нь  /  добрый = до<брый ",
                           " добрый день = добрый де<нь  / рый=ры<й"}));
    // The frame did not move between the pairs: the buttons stay under the pointer.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], frames[1]);
    // One question in all: neither Escape nor leaving the check asks for confirmation.
    ASSERT_EQ(vocarta::testing::questions().asked.size(), 1u);
    EXPECT_TRUE(vocarta::testing::questions().asked[0].contains(u("рый=ры<й")));
    EXPECT_EQ(listTexts(f.tab, "rulesList"), Lines{"рый=ры<й"});  // «Нет»: still there
    EXPECT_FALSE(f.tab.overlapFrame->isVisible());
    EXPECT_FALSE(f.tab.waiting());
    ASSERT_FALSE(status.isEmpty());
    EXPECT_TRUE(status.back()[0].toString().contains(u("прервана: показано 2 наложения")))
        << status.back()[0].toString().toStdString();
}

// Every tool says what it did; a dictionary without a version is not saved.
TEST(DictionaryTab, ToolsReportWhatTheyDid) {
    // A null `version` leaves the version box alone, while an empty or blank one is typed in and
    // must stop the save.
    struct Case {
        Lines dictionary;
        const char* version;  // nullptr: no save
        const char* button;
        const char* expected;
    };
    // The cases also cover the Russian plural: «1 повтор» but «2 повтора». Three equal entries
    // make two repeats, since one stays. The semicolon makes sure that the word ends there, so
    // «повторов» would not pass.
    const Case cases[] = {
        {kSample, nullptr, "removeRepeatsButton", "Удалено 1 повтор;"},
        {{"кот=ко<т", "кот=ко<т", "кот=ко<т"},
         nullptr,
         "removeRepeatsButton",
         "Удалено 2 повтора;"},
        {kSample, nullptr, "findDiscrepanciesButton", "Разночтение в блоке «Основной словарь»"},
        {{"кот=ко<т"}, nullptr, "findDiscrepanciesButton", "Разночтений не найдено"},
        {{"кот=ко<т"}, "", "saveDictionaryButton", "укажите версию"},
        {{"кот=ко<т"}, "   ", "saveDictionaryButton", "укажите версию"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // A new dictionary and an empty folder for each case, so files or messages of one cannot
        // affect the next.
        Fixture f(c.dictionary);
        if (c.version) setText(f.tab, "versionBox", c.version);
        QSignalSpy status(&f.tab, &DictionaryTab::statusMessage);
        click(f.tab, c.button);
        // Exactly one message per click. A failure here ends the whole test, and the trace names
        // the case that caused it.
        ASSERT_EQ(status.count(), 1);
        EXPECT_TRUE(status[0][0].toString().contains(u(c.expected)))
            << status[0][0].toString().toStdString();
        if (c.version) {
            for (const auto& e : std::filesystem::directory_iterator(f.dir.path())) {
                // `rfind` with position 0 only tests the start of the name: it returns 0 when the
                // name begins with the prefix, so any other result means that no dictionary was
                // written.
                EXPECT_NE(e.path().filename().string().rfind("Vocarta_", 0), 0u) << e.path();
            }
        }
    }
}

}  // namespace
