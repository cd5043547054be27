#pragma once
// What the drive, folder and file lists of the pickers show, without any widget.
//
// On Linux a "drive" is a mount point of a real file system (a disk, a partition, a
// network share); "/" is always one. Names and paths are UTF-8. Unreadable folders throw
// vocarta::Error with a Russian message; entries that vanish while being listed are left out.
#include <string>
#include <vector>

namespace vocarta::library {

inline constexpr const char* kMountsFile = "/proc/self/mounts";

// Mount points of real file systems, "/" first, then sorted.
std::vector<std::string> listDrives(const std::string& mountsFile = kMountsFile);

// The drive (of listDrives) that holds `folder`: the longest mount point above it. The one
// definition of a drive: the settings file stores this, so the pickers can always show it.
std::string driveOf(const std::string& folder, const std::string& mountsFile = kMountsFile);

// Names of the subfolders of `folder`, sorted alphabetically without regard to case; hidden ones
// (".name") only when asked.
std::vector<std::string> listFolders(const std::string& folder, bool showHidden = false);

// The pattern of listFiles that lists programs: files with an execute bit, whatever their names.
// No file name holds a '/', so no wildcard can mean the same.
inline constexpr const char* kExecutableFiles = "/executable";

// Names of the files of `folder` that match `pattern`, sorted as the folders:
//   "" or "*"  every file;
//   kExecutableFiles  files this user may run (an execute bit set), whatever their names;
//   "*.dic"    files whose name ends in exactly that extension, in any letter case;
//   otherwise  a shell wildcard, letter case ignored.
std::vector<std::string> listFiles(const std::string& folder, const std::string& pattern,
                                   bool showHidden = false);

}  // namespace vocarta::library
