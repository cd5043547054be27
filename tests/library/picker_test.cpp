// The pickers' drive, folder and file lists.
#include "library/picker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/test_support.h"
#include "text/error.h"

namespace fs = std::filesystem;
using namespace vocarta::library;
using vocarta::testing::TempDir;
using vocarta::testing::writeFile;

namespace {
using Names = std::vector<std::string>;
}

// Runs the drive, folder and file listings against real entries in a temporary directory, and
// reads mounts from a hand-written table passed as an extra argument. Each test builds its own
// TempDir, so the tests share no state and can run in any order. Lists are compared whole, so the
// order of names counts as much as the names. Folders must be made before the call that lists
// them, because the results depend on what is on disk at that moment.
TEST(ListDrives, RealFileSystemsThatAreFoldersAndAlwaysRoot) {
    TempDir dir;
    // A mount point is listed only if it exists as a folder. The ones made here can therefore be
    // refused only for their type, "hosts" is refused as a plain file, and "unplugged" is never
    // made.
    fs::create_directories(dir.file("usb stick"));
    fs::create_directories(dir.file("home"));
    fs::create_directories(dir.file("share"));
    fs::create_directories(dir.file("snap"));
    fs::create_directories(dir.file("ram"));
    writeFile(dir.file("hosts"), "");
    const std::string d = dir.str();
    // Mount tables write a blank inside a path as \040, so "usb\040stick" must come back as "usb
    // stick". The last line has too few fields to be a mount and has to be skipped without
    // spoiling the rest.
    writeFile(dir.file("mounts"),
              "proc /proc proc rw 0 0\n"
              "sysfs /sys sysfs rw 0 0\n"
              "/dev/vda / ext4 rw 0 0\n"
              "/dev/sdb1 " +
                  d +
                  "/usb\\040stick vfat rw 0 0\n"
                  "/dev/sda2 " +
                  d +
                  "/home ext4 rw 0 0\n"
                  "/dev/sda2 " +
                  d +
                  "/home ext4 rw 0 0\n"  // mounted twice
                  "server:/books " +
                  d +
                  "/share nfs4 rw 0 0\n"
                  "/dev/loop3 " +
                  d +
                  "/snap squashfs ro 0 0\n"  // package image
                  "tmpfs " +
                  d +
                  "/ram tmpfs rw 0 0\n"
                  "/dev/vda " +
                  d +
                  "/hosts ext4 rw 0 0\n"  // a bound file
                  "/dev/sdc1 " +
                  d +
                  "/unplugged ext4 rw 0 0\n"  // folder is gone
                  "garbage\n");
    // The answer is sorted and free of repeats: "usb stick" stands before "home" in the table but
    // comes last here, and "home" is listed once.
    EXPECT_EQ(listDrives(dir.file("mounts")),
              (Names{"/", d + "/home", d + "/share", d + "/usb stick"}));
    // The root is still offered when the table cannot be opened, so the list is not empty.
    EXPECT_EQ(listDrives(dir.file("no-such-mounts")), Names{"/"});

    fs::create_directories(dir.file("home/user/books"));
    EXPECT_EQ(driveOf(d + "/home/user/books", dir.file("mounts")), d + "/home");
    EXPECT_EQ(driveOf(d + "/home", dir.file("mounts")), d + "/home");
    // "/homework" begins with the same letters as the mount "/home", but a mount fits only up to a
    // slash or the end of the path, which leaves the root.
    EXPECT_EQ(driveOf(d + "/homework", dir.file("mounts")), "/")
        << "a prefix of a name is not a parent";
    // The ".." has to be resolved before mounts are compared; as plain text this path would fall
    // under "usb stick".
    EXPECT_EQ(driveOf(d + "/usb stick/../home/user", dir.file("mounts")), d + "/home");
    // Without an argument the machine's own mounts are read, so only what holds on any of them is
    // checked.
    EXPECT_FALSE(listDrives().empty());
    EXPECT_EQ(listDrives().front(), "/");
}

// Memory and kernel file systems are not drives: what they hold belongs to the drive above.
TEST(DriveOf, MemoryAndKernelFileSystemsBelongToTheDriveAbove) {
    TempDir dir;
    fs::create_directories(dir.file("disk/books"));
    const std::string d = dir.str();
    writeFile(dir.file("mounts"),
              "/dev/vda / ext4 rw 0 0\n"
              "proc /proc proc rw 0 0\n"
              "tmpfs /dev/shm tmpfs rw 0 0\n"
              "tmpfs /run tmpfs rw 0 0\n"
              "sysfs /sys sysfs rw 0 0\n"
              "/dev/sdb1 " +
                  d + "/disk ext4 rw 0 0\n");
    // Pairs of a path and the drive expected for it. "not yet made" does not exist on disk and
    // still gets its drive, and "diskette" must not be taken for something inside "disk".
    const std::pair<std::string, std::string> cases[] = {
        {"/", "/"},
        {"/dev/shm", "/"},
        {"/dev/shm/book", "/"},
        {"/proc", "/"},
        {"/proc/self", "/"},
        {"/run/user", "/"},
        {"/sys/kernel", "/"},
        {d + "/disk", d + "/disk"},
        {d + "/disk/books", d + "/disk"},
        {d + "/disk/not yet made", d + "/disk"},
        {d + "/disk/../disk/books", d + "/disk"},
        {d + "/diskette", "/"},
    };
    for (const auto& [path, drive] : cases)
        EXPECT_EQ(driveOf(path, dir.file("mounts")), drive) << path;
}

TEST(ListFolders, SortedSubfoldersOnly) {
    TempDir dir;
    for (const char* f : {"Пушкин", "Chekhov", "alpha", "арбат", ".cache"})
        fs::create_directory(dir.file(f));
    // A link to a folder counts as a folder and is listed under the link's own name.
    fs::create_directory_symlink(dir.file("alpha"), dir.file("link-to-alpha"));
    writeFile(dir.file("book.txt"), "");
    // Sorting ignores case, since plain byte order would put "Chekhov" before "alpha". Latin names
    // come before Cyrillic ones.
    EXPECT_EQ(listFolders(dir.str()),
              (Names{"alpha", "Chekhov", "link-to-alpha", "арбат", "Пушкин"}));
    // The second argument adds the names that begin with a dot.
    EXPECT_EQ(listFolders(dir.str(), true),
              (Names{".cache", "alpha", "Chekhov", "link-to-alpha", "арбат", "Пушкин"}));
}

TEST(ListFiles, PatternsOfThePickers) {
    TempDir dir;
    for (const char* f : {"a.dic", "B.DIC", "c.dict", "d.dic.bak", "book.txt", "lame.exe", "noext"})
        writeFile(dir.file(f), "");
    writeFile(dir.file("lame"), "#!/bin/sh\n");
    // Only the execute bit sets "lame" apart for kExecutableFiles; "lame.exe" lacks the bit and is
    // not found that way.
    chmod(dir.file("lame").c_str(), 0755);
    // Both folders would pass if only the name or the mode were tested, so they show that folders
    // are left out of file lists.
    fs::create_directory(dir.file("folder.dic"));
    fs::create_directory(dir.file("bin"));
    chmod(dir.file("bin").c_str(), 0755);
    writeFile(dir.file(".hidden.dic"), "");
    struct Case {
        const char* pattern;
        Names names;
    } cases[] = {
        {"*.dic", {"a.dic", "B.DIC"}},
        {kExecutableFiles, {"lame"}},  // executable files, whatever their names; not folders
        {"*.exe", {"lame.exe"}},       // a name like any other, run or not
        {"*", {"a.dic", "B.DIC", "book.txt", "c.dict", "d.dic.bak", "lame", "lame.exe", "noext"}},
        {"", {"a.dic", "B.DIC", "book.txt", "c.dict", "d.dic.bak", "lame", "lame.exe", "noext"}},
        {"*.TXT", {"book.txt"}},
    };
    // Patterns ignore case in both directions and must cover the whole name, so "*.dic" takes
    // "B.DIC" but neither "c.dict" nor "d.dic.bak". An empty pattern works like "*", and
    // ".hidden.dic" appears in no list.
    for (const auto& c : cases) EXPECT_EQ(listFiles(dir.str(), c.pattern), c.names) << c.pattern;
}

TEST(ListFiles, UnreadableOrMissingFolderIsAnErrorMessage) {
    TempDir dir;
    writeFile(dir.file("file"), "");
    // The second path exists but is a plain file, and it must fail in the same way as a missing
    // folder.
    for (const std::string& f : {dir.file("gone"), dir.file("file")}) {
        try {
            listFiles(f, "*");
            // Reached only if nothing was thrown; it records the failure and lets the loop go on
            // to the next path.
            ADD_FAILURE() << "no error for " << f;
        } catch (const vocarta::Error& e) {
            // EXPECT_THROW would check the type alone, so the exception is caught by hand to look
            // at its text.
            EXPECT_NE(std::string(e.what()).find("Не удалось прочитать папку"), std::string::npos);
        }
        EXPECT_THROW(listFolders(f), vocarta::Error);
    }
}
