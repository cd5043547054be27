// The window started from anywhere (the desktop menu, another folder): its settings, the
// program-wide resume file and its own state go to the XDG folders, never into the current
// folder; on its very first start it asks once where audiobooks go. A Vocarta.ini of the
// current folder is still the one read and saved.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "settings/places.h"
#include "settings/settings_file.h"
#include "support/scoped_env.h"
#include "support/test_support.h"
#include "window/main_window.h"
#include "window/picker.h"
#include "window_test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;
using window::MainWindow;

class FirstStartTest : public ::testing::Test {
  protected:
    FirstStartTest() : cwd(elsewhere.path()) {
        qtApp();
        questions().reset();
        engine.pollsPerText = 0;
        fs::create_directories(lib.path());
        writeCp1251Lines(lib.file("kniga.txt"), {"Жил-был кот.", "Кот молчал."});
    }
    std::unique_ptr<MainWindow> makeWindow() {
        places = settings::userPlaces();
        return showWindow({&engine, nullptr, &shutdown, nullptr, nullptr, &places});
    }
    // The book of the library prepared as a text-only run, into the working folder shown.
    void prepareBook(MainWindow& w) {
        w.libraryPicker()->setFolder(QString::fromStdString(lib.str()));
        ASSERT_TRUE(clickItem(child<QListWidget>(w, "bookFileList"), QStringLiteral("kniga.txt")));
        child<QCheckBox>(w, "singleFileCheck")->setChecked(true);
        QTest::mouseClick(child<QPushButton>(w, "startButton"), Qt::LeftButton);
    }

    TempDir home, elsewhere, lib;
    ScopedCwd cwd;
    ScopedEnv homeVar{"HOME", home.str()};
    ScopedEnv config{"XDG_CONFIG_HOME", home.file("cfg")};
    ScopedEnv state{"XDG_STATE_HOME", home.file("st")};
    settings::Places places;
    FakeSpeechEngine engine;
    FakeShutdown shutdown;
};

TEST_F(FirstStartTest, TheOfferedBooksFolderTakenIsMadeSavedAndUsedFromAnywhere) {
    const fs::path books = home.path() / "Аудиокниги";
    {
        auto w = makeWindow();
        questions().answers = {true};
        w->askForBooksFolder();
        ASSERT_EQ(questions().asked.size(), 1u);
        EXPECT_TRUE(questions().asked[0].contains(QString::fromStdString(books.string())))
            << questions().asked[0].toStdString();
        EXPECT_TRUE(fs::is_directory(books));
        EXPECT_EQ(w->workPicker()->folder().toStdString(), books.string());
        ASSERT_TRUE(fs::is_regular_file(home.path() / "cfg/vocarta/Vocarta.ini"));
        w->askForBooksFolder();  // asked once
        EXPECT_EQ(questions().asked.size(), 1u);

        prepareBook(*w);
        EXPECT_TRUE(fs::exists(books / "kniga/0001.txt")) << statusText(*w).toStdString();
        EXPECT_TRUE(fs::is_regular_file(home.path() / "st/vocarta/Vocarta.tmp"));
        w->close();
    }
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));  // nothing left where it was started

    // Started again from another folder: nothing is asked, the chosen folder and the book
    // voiced last are known.
    TempDir other;
    ScopedCwd there(other.path());
    auto w = makeWindow();
    w->askForBooksFolder();
    EXPECT_TRUE(questions().asked.size() == 1u);
    EXPECT_EQ(w->workPicker()->folder().toStdString(), books.string());
    EXPECT_TRUE(child<QWidget>(*w, "ResumeOffer")->isVisible());
    EXPECT_EQ(child<QLabel>(*w, "ResumeOfferText")->text(),
              QStringLiteral("Продолжить «kniga» с фрагмента 1?"));
    EXPECT_TRUE(fs::is_empty(other.path()));
}

TEST_F(FirstStartTest, TheOfferTurnedDownCreatesAndSavesNothing) {
    auto w = makeWindow();
    questions().answers = {false};
    w->askForBooksFolder();
    EXPECT_EQ(questions().asked.size(), 1u);
    EXPECT_FALSE(fs::exists(home.path() / "Аудиокниги"));
    EXPECT_FALSE(fs::exists(home.path() / "cfg"));
    EXPECT_TRUE(statusText(*w).contains(QStringLiteral("на вкладке «Пути»")));
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

// "Нет" is an answer too: the next starts, still without a settings file, ask nothing.
TEST_F(FirstStartTest, TheOfferTurnedDownIsNotMadeAgainAtTheNextStart) {
    {
        auto w = makeWindow();
        questions().answers = {false};
        w->askForBooksFolder();
        ASSERT_EQ(questions().asked.size(), 1u);
        w->close();
    }
    EXPECT_TRUE(fs::is_regular_file(home.path() / "st/vocarta/window.ini"));
    for (int start = 0; start < 2; ++start) {
        auto w = makeWindow();
        ASSERT_TRUE(places.askForBooksFolder) << "still no settings file anywhere";
        w->askForBooksFolder();
        EXPECT_EQ(questions().asked.size(), 1u) << "asked again at start " << start + 2;
    }
    EXPECT_FALSE(fs::exists(home.path() / "cfg"));
}

TEST_F(FirstStartTest, ACurrentFoldersSettingsFileIsReadAndSavedInsteadAndNothingIsAsked) {
    settings::Settings s = settings::defaultSettings(elsewhere.str());
    s.job.workFolder = lib.str();
    settings::saveSettings(settings::kSettingsFileName, s);
    auto w = makeWindow();
    w->askForBooksFolder();
    EXPECT_TRUE(questions().asked.empty());
    EXPECT_EQ(w->workPicker()->folder().toStdString(), lib.str());
    QTest::mouseClick(child<QPushButton>(*w, "saveSettingsButton"), Qt::LeftButton);
    EXPECT_TRUE(statusText(*w).contains(QString::fromStdString(elsewhere.file("Vocarta.ini"))))
        << statusText(*w).toStdString();
    EXPECT_FALSE(fs::exists(home.path() / "cfg"));
}

}  // namespace
}  // namespace vocarta::testing
