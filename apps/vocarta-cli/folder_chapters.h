#pragma once
// `info` of a book folder: its chapters, each with its file and the time it begins there.
#include <iosfwd>
#include <string>

namespace vocarta::cli {

// A folder the program made for a book: it holds a cut's record, a chapter list or chunk
// files.
bool isBookFolder(const std::string& path);

// Prints the folder's title and chapter list; returns the exit code.
int printBookFolderChapters(const std::string& folder, std::ostream& out);

}  // namespace vocarta::cli
