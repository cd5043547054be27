// Where the window keeps its settings and the program-wide resume file: a Vocarta.ini of the
// current folder first (the resume file beside it), then the XDG folders; --settings names
// any file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "settings/places.h"
#include "support/scoped_env.h"
#include "support/test_support.h"
#include "text/error.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

// Each test runs with its own home folder and its own empty current folder, so the user's real
// settings are not consulted. The order of the members counts: cwd is built from elsewhere.path(),
// so elsewhere must be declared before it, and home must stand before the three variables that
// take their values from it.
class UserPlacesTest : public ::testing::Test {
  protected:
    UserPlacesTest() : cwd(elsewhere.path()) {}
    TempDir home, elsewhere;
    ScopedCwd cwd;
    ScopedEnv homeVar{"HOME", home.str()};
    ScopedEnv config{"XDG_CONFIG_HOME", home.file("cfg")};
    ScopedEnv state{"XDG_STATE_HOME", home.file("st")};
};

TEST_F(UserPlacesTest, WithNothingSavedTheXdgFoldersAreUsedAndTheFolderIsAsked) {
    const settings::Places p = settings::userPlaces();
    EXPECT_EQ(p.settingsFile, home.file("cfg/vocarta/Vocarta.ini"));
    EXPECT_EQ(p.resumeFile, home.file("st/vocarta/Vocarta.tmp"));
    EXPECT_EQ(p.windowStateFile, home.file("st/vocarta/window.ini"));
    EXPECT_TRUE(p.askForBooksFolder);
    EXPECT_EQ(settings::offeredBooksFolder(), home.file("Аудиокниги"));
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));  // finding the places writes nothing

    // An empty file is enough: that it exists, not what it holds, ends the question about the
    // books folder.
    fs::create_directories(home.path() / "cfg/vocarta");
    writeFile(home.file("cfg/vocarta/Vocarta.ini"), "");
    EXPECT_FALSE(settings::userPlaces().askForBooksFolder);  // saved once: not asked again
}

TEST_F(UserPlacesTest, TheCurrentFoldersSettingsWinAndKeepTheResumeFileBesideThem) {
    fs::create_directories(home.path() / "cfg/vocarta");
    writeFile(home.file("cfg/vocarta/Vocarta.ini"), "");
    writeFile(elsewhere.file("Vocarta.ini"), "");
    const settings::Places p = settings::userPlaces();
    // Both names come back relative, so they hold only while the current folder stays the same.
    EXPECT_EQ(p.settingsFile, "Vocarta.ini");
    EXPECT_EQ(p.resumeFile, "Vocarta.tmp");
    EXPECT_FALSE(p.askForBooksFolder);
}

TEST_F(UserPlacesTest, TheSettingsOptionNamesAnyFile) {
    writeFile(elsewhere.file("Vocarta.ini"), "");
    // The named file wins over the Vocarta.ini of the current folder, yet the resume file goes to
    // the state folder and not beside my.ini. A named file that does not exist still raises no
    // question.
    const settings::Places p = settings::userPlaces(home.file("my.ini"));  // not there yet
    EXPECT_EQ(p.settingsFile, home.file("my.ini"));
    EXPECT_EQ(p.resumeFile, home.file("st/vocarta/Vocarta.tmp"));
    EXPECT_FALSE(p.askForBooksFolder);
}

TEST_F(UserPlacesTest, UnsetOrRelativeXdgVariablesFallBackToTheHomeFolder) {
    for (const std::optional<std::string>& value :
         {std::optional<std::string>{}, std::optional<std::string>{"relative/cfg"}}) {
        // These hide the fixture's absolute values for one pass of the loop; a relative path
        // counts as no value at all.
        ScopedEnv c("XDG_CONFIG_HOME", value), s("XDG_STATE_HOME", value);
        EXPECT_EQ(settings::configFolder(), home.file(".config/vocarta"));
        EXPECT_EQ(settings::stateFolder(), home.file(".local/state/vocarta"));
    }
}

TEST_F(UserPlacesTest, TheFolderOfASettingsFileIsMadeWithItsParents) {
    settings::makeFolderFor(home.file("cfg/vocarta/Vocarta.ini"));
    EXPECT_TRUE(fs::is_directory(home.path() / "cfg/vocarta"));
    settings::makeFolderFor("Vocarta.ini");  // the current folder: nothing to make
    writeFile(home.file("file"), "");
    // A plain file stands where a parent folder is needed, so the folders cannot be made and the
    // caller must hear of it.
    EXPECT_THROW(settings::makeFolderFor(home.file("file/vocarta/Vocarta.ini")), Error);
}

}  // namespace
}  // namespace vocarta::testing
