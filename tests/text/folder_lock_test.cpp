// The lock of a folder: one open of it holds the lock, another open is refused until the
// first closes, and only a folder can be opened for it.
#include "text/folder_lock.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace {

using vocarta::text::OpenFolder;
namespace fs = std::filesystem;

// The lock belongs to one open of the folder, not to the process or the path, so two OpenFolder
// objects in this one test can contend for it.
TEST(FolderLock, OneOpenHoldsTheLockUntilItCloses) {
    vocarta::testing::TempDir t;
    OpenFolder first(t.str());
    ASSERT_TRUE(first.isOpen());
    EXPECT_EQ(first.tryLock(), OpenFolder::Lock::Taken);
    OpenFolder second(t.str());
    ASSERT_TRUE(second.isOpen());
    EXPECT_EQ(second.tryLock(), OpenFolder::Lock::Busy) << "a second open of this process too";
    OpenFolder::Identity a, b;
    ASSERT_TRUE(first.identity(a));
    ASSERT_TRUE(second.identity(b));
    // Equal identities prove that both opens reached the same folder, so the Busy above is a real
    // conflict over one lock.
    EXPECT_EQ(a, b);
    OpenFolder moved(std::move(first));
    EXPECT_FALSE(first.isOpen());
    EXPECT_EQ(second.tryLock(), OpenFolder::Lock::Busy) << "the lock moves with the folder";
    // The move left first closed, so moved is the holder now and its close is what frees the lock.
    moved.close();
    EXPECT_EQ(second.tryLock(), OpenFolder::Lock::Taken);
}

TEST(FolderLock, OnlyAFolderOpensAndALinkOnlyWhenFollowed) {
    vocarta::testing::TempDir t;
    fs::create_directory(t.file("real"));
    fs::create_directory_symlink(t.file("real"), t.file("link"));
    vocarta::testing::writeFile(t.file("file.txt"), "x");
    EXPECT_FALSE(OpenFolder(t.file("file.txt")).isOpen());
    EXPECT_FALSE(OpenFolder(t.file("missing")).isOpen());
    EXPECT_TRUE(OpenFolder(t.file("link")).isOpen());
    EXPECT_FALSE(OpenFolder(t.file("link"), true).isOpen());
    OpenFolder none;
    // Non-zero start values make a write by the failing identity() visible, even one that only
    // cleared the fields.
    OpenFolder::Identity id{1, 2};
    EXPECT_FALSE(none.identity(id));
    EXPECT_EQ(id, (OpenFolder::Identity{1, 2}));
}

}  // namespace
