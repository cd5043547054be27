/*
 * Chooses the files in which the window keeps its settings, resume point and state. userPlaces
 * takes the settings file named by the option, else one in the current folder, else the one under
 * the XDG config folder. The folder functions only build paths, which may not exist yet;
 * makeFolderFor creates the folder before something is saved there.
 */
#include "settings/places.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "conversion/resume_file.h"
#include "settings/settings_file.h"
#include "text/error.h"
#include "text/system_error.h"

namespace vocarta::settings {

namespace fs = std::filesystem;

namespace {

std::string homeFolder() {
    // A relative HOME is passed over for the password database, and the current folder is the last
    // resort.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return fs::current_path().string();
}

// The XDG variable's folder when it holds an absolute path, else `fallback` under home.
std::string xdgFolder(const char* variable, const char* fallback) {
    if (const char* v = std::getenv(variable); v && v[0] == '/')
        return (fs::path(v) / "vocarta").string();
    return (fs::path(homeFolder()) / fallback / "vocarta").string();
}

bool isFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

std::string configFolder() {
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string stateFolder() {
    return xdgFolder("XDG_STATE_HOME", ".local/state");
}

std::string offeredBooksFolder() {
    return (fs::path(homeFolder()) / "Аудиокниги").string();
}

Places userPlaces(const std::string& settingsOption) {
    Places p;
    const std::string state = stateFolder();
    p.windowStateFile = (fs::path(state) / "window.ini").string();
    p.resumeFile = (fs::path(state) / conversion::kResumeFileName).string();
    // Returns before the search, so askForBooksFolder stays false even if the named file does not
    // exist yet.
    if (!settingsOption.empty()) {
        p.settingsFile = settingsOption;
        return p;
    }
    if (isFile(kSettingsFileName)) {
        // The traditional place: the resume file stays beside it, as it always was.
        p.settingsFile = kSettingsFileName;
        p.resumeFile = conversion::kResumeFileName;
        return p;
    }
    p.settingsFile = (fs::path(configFolder()) / kSettingsFileName).string();
    p.askForBooksFolder = !isFile(p.settingsFile);
    return p;
}

void makeFolderFor(const std::string& file) {
    const fs::path folder = fs::path(file).parent_path();
    // A bare name such as Vocarta.ini has no parent part: it goes to the current folder, and there
    // is nothing to create.
    if (folder.empty()) return;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder) || ec)
        throw Error("Не удалось создать папку «" + folder.string() + "»: " + ec.message());
}

}  // namespace vocarta::settings
