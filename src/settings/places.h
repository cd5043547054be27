#pragma once
// Where the window keeps what it remembers between sessions.
//
// The settings file: a "Vocarta.ini" in the current folder when there is one (where earlier
// versions kept it), else $XDG_CONFIG_HOME/vocarta/Vocarta.ini (~/.config/vocarta/). The
// program-wide resume file ("Vocarta.tmp": which book was voiced last and where it stopped)
// and the window's size and recent books: $XDG_STATE_HOME/vocarta/ (~/.local/state/vocarta/),
// or the current folder beside a "Vocarta.ini" found there, so that an old setup stays
// together. What belongs to one book (its cut record, its voiced list) stays in its folder.
//
// Usage (apps/vocarta/main.cpp):
//   settings::Places p = settings::userPlaces(settingsOption);   // "" without --settings
//   if (p.askForBooksFolder) ...                                   // nothing saved anywhere yet
//   settings::makeFolderFor(p.settingsFile);                       // before a save
#include <string>

namespace vocarta::settings {

struct Places {
    std::string settingsFile = "Vocarta.ini";  // read from and saved to
    std::string resumeFile = "Vocarta.tmp";    // the program-wide resume point
    std::string windowStateFile;               // empty: Qt's own place for it
    // No settings file exists in any of its places: the window asks once where audiobooks go.
    bool askForBooksFolder = false;
};

// $XDG_CONFIG_HOME/vocarta, or ~/.config/vocarta (a relative XDG value is ignored).
std::string configFolder();
// $XDG_STATE_HOME/vocarta, or ~/.local/state/vocarta.
std::string stateFolder();
// ~/Аудиокниги: the folder the window offers for audiobooks on its first start.
std::string offeredBooksFolder();

// The places for the window. `settingsOption` (from --settings) names the settings file
// whatever exists; empty: the current folder's Vocarta.ini when it is a file, else the XDG
// one. The current folder's file keeps the resume file beside it; otherwise that and the
// window's state are in stateFolder().
Places userPlaces(const std::string& settingsOption = {});

// Creates the folder that is to hold `file`, with its parents. vocarta::Error in Russian
// when it cannot be made.
void makeFolderFor(const std::string& file);

}  // namespace vocarta::settings
