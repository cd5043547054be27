// Words the user reads beside the controls: units on every slider, names on the speaker
// buttons of "Словарь", and the filter over its lists.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "dictionary/dictionary.h"
#include "support/test_support.h"
#include "window/dictionary_tab.h"
#include "window/main_window.h"
#include "window_test_support.h"

namespace vocarta::testing {
namespace {

// The window starts in an empty temporary folder with no settings file to load, so the sliders
// stand at their defaults. Each value label is found by name, the slider's objectName plus
// "Value": "pauseSlider" gives "pauseSliderValue".
TEST(WindowUnits, EverySliderShowsItsValueWithItsUnit) {
    qtApp();
    TempDir dir;
    ScopedCwd cwd(dir.path());
    FakeSpeechEngine engine;
    FakeShutdown shutdown;
    auto w = showWindow({&engine, nullptr, &shutdown});
    const struct {
        const char* slider;
        const char* shown;  // at the default value
    } rows[] = {
        {"pauseSlider", "500 мс"},
        {"chunkMinutesSlider", "15 мин"},
        {"narrationSpeedSlider", "136 слов/мин"},
        {"speechSpeedSlider", "150 слов/мин"},
        {"authorSpeedSlider", "136 слов/мин"},
        {"narrationPitchSlider", "100 Гц"},
        {"speechPitchSlider", "130 Гц"},
        {"authorPitchSlider", "90 Гц"},
    };
    for (const auto& r : rows) {
        const std::string label = std::string(r.slider) + "Value";
        EXPECT_EQ(child<QLabel>(*w, label.c_str())->text(), QString::fromUtf8(r.shown)) << label;
        // The unit goes with the value as it moves.
        QSlider* s = child<QSlider>(*w, r.slider);
        s->setValue(s->minimum());
        // Takes everything after the first space, so "136 слов/мин" yields "слов/мин"; the number
        // is then rebuilt from the slider's own minimum.
        const QString unit = QString::fromUtf8(r.shown).section(QLatin1Char(' '), 1);
        EXPECT_EQ(child<QLabel>(*w, label.c_str())->text(),
                  QStringLiteral("%1 %2").arg(s->minimum()).arg(unit))
            << label;
    }
}

// A dictionary tab shown on its own, without the main window, over four entries, two of which
// share the word «замок» and differ only in stress.
struct DictionaryFixture {
    // The comma expression runs qtApp() first and then yields dict: a widget can't be built before
    // the QApplication exists.
    DictionaryFixture() : tab((qtApp(), dict), &engine) {
        std::vector<std::string> lines;
        for (const char* l : {"кот=ко<т", "замок=за<мок", "замок=замо<к", "дом=до<м"})
            lines.push_back(cp(l));
        // The entries arrive after the tab was built, hence the explicit refresh that follows.
        dict.loadLines(lines, false);
        tab.refreshFromDictionary();
        tab.resize(1200, 900);
        tab.show();
        // Lets the pending show and layout events run, so that row rectangles are settled before a
        // test clicks at them.
        QApplication::processEvents();
    }
    // dict and engine must stay declared above tab: members are built in this order and destroyed
    // in reverse, so both outlive the tab that was given them.
    vocarta::dictionary::Dictionary dict;
    FakeSpeechEngine engine;
    window::DictionaryTab tab;
};

TEST(WindowDictionaryLabels, SpeakerButtonsHaveToolTipsAndNames) {
    DictionaryFixture f;
    QStringList names;
    // k - 24 turns 25..33 into speakRow1..speakRow9.
    for (int k = 25; k <= 33; ++k) {
        const std::string name = "speakRow" + std::to_string(k - 24);
        QPushButton* b = child<QPushButton>(f.tab, name.c_str());
        EXPECT_FALSE(b->toolTip().isEmpty()) << name;
        EXPECT_FALSE(b->accessibleName().isEmpty()) << name;
        names << b->accessibleName();
    }
    // Two buttons with the same name would shrink the list below nine.
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 9);  // each says which row it speaks
    EXPECT_EQ(child<QPushButton>(f.tab, "speakRow5")->toolTip(),
              QStringLiteral("Произнести выбранную запись"));
}

// Reads the view's model, so rows scrolled out of sight count too; trimming keeps padding out of
// the comparison.
QStringList shownEntries(QListView* view) {
    QStringList v;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        v << view->model()->index(r, 0).data().toString().trimmed();
    return v;
}

TEST(WindowDictionaryFilter, TypingNarrowsTheListsAndAClickShowsTheEntryClicked) {
    DictionaryFixture f;
    auto* main = child<QListView>(f.tab, "mainList");
    ASSERT_EQ(main->model()->rowCount(), 4);
    QLineEdit* filter = child<QLineEdit>(f.tab, "DictionaryFilter");
    filter->setText(QStringLiteral("ЗАМ"));  // letter case does not matter
    EXPECT_EQ(shownEntries(main),
              (QStringList{QStringLiteral("замок = за<мок"), QStringLiteral("замок = замо<к")}));
    EXPECT_EQ(child<QLineEdit>(f.tab, "mainCount")->text(), QStringLiteral("2 из 4"));

    // The second row shown is the block's third entry: the editor shows that one.
    const QModelIndex second = main->model()->index(1, 0);
    // visualRect is in viewport coordinates, so the click goes to the viewport. Taking shown row 1
    // as an index into the unfiltered list would open «за<мок» instead.
    QTest::mouseClick(main->viewport(), Qt::LeftButton, {}, main->visualRect(second).center());
    EXPECT_EQ(child<QLineEdit>(f.tab, "editRow5")->text().trimmed(),
              QStringLiteral("замок = замо<к"));

    filter->clear();
    EXPECT_EQ(main->model()->rowCount(), 4);
    EXPECT_EQ(child<QLineEdit>(f.tab, "mainCount")->text(), QStringLiteral("4"));
}

}  // namespace
}  // namespace vocarta::testing
