/*
 * Reads the mount table and directories to give sorted lists of drives, folders and files.
 * listFolders and listFiles both go through listEntries, which walks one directory, drops hidden
 * names and asks the caller's predicate about the rest. Read failures there become an Error, while
 * an entry whose status can't be had is skipped. driveOf rebuilds the list from listDrives on each
 * call, so its answer is always one of those drives. Nothing is cached between calls.
 */
#include "library/picker.h"

#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "text/cp1251.h"
#include "text/error.h"
#include "text/system_error.h"

namespace vocarta::library {

namespace fs = std::filesystem;

namespace {

// /proc/mounts writes space, tab, newline and backslash in names as \ooo.
std::string unescapeMountField(const std::string& s) {
    std::string out;
    for (std::size_t k = 0; k < s.size(); ++k) {
        // Needs three characters after the backslash. For "\040", stoi in base 8 gives 32, a
        // space; k += 3 plus the loop's own step then passes all four characters. A backslash
        // without three octal digits is copied as it is.
        if (s[k] == '\\' && k + 3 < s.size()) {
            const std::string oct = s.substr(k + 1, 3);
            if (std::all_of(oct.begin(), oct.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>(std::stoi(oct, nullptr, 8));
                k += 3;
                continue;
            }
        }
        out += s[k];
    }
    return out;
}

// A file system the user keeps files on: one on a block device (but not a read-only
// package image), or a network share. proc, sysfs, tmpfs, cgroup and the like are not.
bool isRealFileSystem(const std::string& source, const std::string& type) {
    // Shares are matched by type first, because their source looks like "host:/path" and would
    // fail the "/dev/" test below.
    static const std::set<std::string> network = {"nfs",        "nfs4", "cifs", "smb3",     "smbfs",
                                                  "fuse.sshfs", "afs",  "ceph", "glusterfs"};
    if (network.count(type)) return true;
    if (type == "squashfs") return false;
    return source.rfind("/dev/", 0) == 0;
}

// The character after the prefix must be '/', so "/mnt/database" is not under "/mnt/data". "/" is
// handled apart because it already ends in that slash.
bool isUnder(const std::string& path, const std::string& mount) {
    if (mount == "/") return true;
    return path == mount ||
           (path.size() > mount.size() && path.compare(0, mount.size(), mount) == 0 &&
            path[mount.size()] == '/');
}

void readFailed(const std::string& folder, const std::error_code& ec) {
    throw Error("Не удалось прочитать папку «" + folder + "»: " + systemErrorText(ec));
}

// Alphabetical regardless of letter case, Latin and Russian alike (as the lists always
// were); names that differ only in case keep a fixed order.
void sortNames(std::vector<std::string>& names) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    // std::move is only a cast here: the key is computed before the pair takes the name, so
    // foldCase still sees it whole.
    for (auto& n : names) keyed.emplace_back(text::foldCase(text::utf8ToCp1251(n)), std::move(n));
    std::sort(keyed.begin(), keyed.end());
    names.clear();
    for (auto& k : keyed) names.push_back(std::move(k.second));
}

template <class Keep>
std::vector<std::string> listEntries(const std::string& folder, bool showHidden, Keep keep) {
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec);
    if (ec) readFailed(folder, ec);
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) readFailed(folder, ec);
        std::string name = it->path().filename().string();
        if (!showHidden && !name.empty() && name[0] == '.') continue;
        std::error_code sec;
        auto st = it->status(sec);  // follows links: a link to a folder is a folder
        if (sec) continue;
        if (keep(it->path(), name, st)) names.push_back(std::move(name));
    }
    // A failed increment can leave the end iterator, which ends the loop before its inner check
    // runs; without this test a partial list would pass as complete.
    if (ec) readFailed(folder, ec);
    sortNames(names);
    return names;
}

}  // namespace

std::vector<std::string> listDrives(const std::string& mountsFile) {
    std::set<std::string> found;
    std::ifstream in(mountsFile);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string source, target, type;
        // Splitting on blanks is sound only while names are still escaped, so unescaping waits
        // until the fields are apart. Lines with fewer than three fields are skipped.
        if (!(fields >> source >> target >> type)) continue;
        if (!isRealFileSystem(source, type)) continue;
        target = unescapeMountField(target);
        // Containers bind single files (/etc/hosts) from a disk; only folders are drives.
        std::error_code ec;
        if (target != "/" && fs::is_directory(target, ec)) found.insert(target);
    }
    // "/" was kept out of the set so that it comes first and once; the set sorts the others and
    // merges repeated mounts. If the mounts file can't be opened, "/" is the whole answer.
    std::vector<std::string> drives = {"/"};
    drives.insert(drives.end(), found.begin(), found.end());
    return drives;
}

std::string driveOf(const std::string& folder, const std::string& mountsFile) {
    std::error_code ec;
    // Links are resolved first, so a folder reached through a link belongs to the drive it really
    // lies on. The folder need not exist; if resolving fails, the text is used as given.
    fs::path p = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    std::string path = ec ? folder : p.string();
    std::string best = "/";
    for (const auto& d : listDrives(mountsFile))
        if (isUnder(path, d) && d.size() > best.size()) best = d;
    return best;
}

std::vector<std::string> listFolders(const std::string& folder, bool showHidden) {
    return listEntries(folder, showHidden,
                       [](const fs::path&, const std::string&, const fs::file_status& st) {
                           return fs::is_directory(st);
                       });
}

std::vector<std::string> listFiles(const std::string& folder, const std::string& pattern,
                                   bool showHidden) {
    const bool all = pattern.empty() || pattern == "*";
    const bool programs = pattern == kExecutableFiles;
    // Capturing by reference is fine because listEntries calls the lambda only before it returns.
    return listEntries(
        folder, showHidden,
        [&](const fs::path& path, const std::string& name, const fs::file_status& st) {
            if (!fs::is_regular_file(st)) return false;
            if (all) return true;
            if (programs) return ::access(path.c_str(), X_OK) == 0;
            return ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
        });
}

}  // namespace vocarta::library
