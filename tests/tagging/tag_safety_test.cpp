// What tagging leaves of a file it cannot or must not change, and of names and titles too
// long for a folder entry or a tag.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>

#include "conversion/cut_record.h"
#include "support/test_support.h"
#include "tagging/book_folder.h"
#include "tagging/book_tags.h"
#include "tagging/mp3_tags.h"
#include "tagging/playlist.h"
#include "text/cp1251.h"
#include "text/error.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;
namespace tg = vocarta::tagging;

// The frames of the file's ID3v2 tag as "<id>" -> text; pictures as "APIC <type>" -> mime.
std::map<std::string, std::string> framesOf(const std::string& path) {
    std::map<std::string, std::string> m;
    TagLib::MPEG::File f(path.c_str(), false);
    if (!f.hasID3v2Tag()) return m;
    for (auto* frame : f.ID3v2Tag()->frameList()) {
        std::string id(frame->frameID().data(), frame->frameID().size());
        if (auto* pic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame))
            m[id + " " + std::to_string(int(pic->type()))] = pic->mimeType().to8Bit(true);
        else
            m[id] = frame->toString().to8Bit(true);
    }
    return m;
}

// The names in a folder, so that a test sees any copy left behind.
std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

std::string cyrillic(std::size_t letters) {
    std::string s;
    for (std::size_t i = 0; i < letters; ++i) s += "ж";
    return s;
}

// Files may grow to `bytes` only, as on a disk that is nearly full; writing past it fails with
// EFBIG (its signal ignored). The old limit comes back at the end of the scope.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = m_old;
        r.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

  private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

tg::BookTags bookTags(const std::string& title) {
    tg::BookTags t;
    t.title = title;
    return t;
}

TEST(ChunkTagsOfOthers, FramesThisProgramDoesNotWriteStayAndItsOwnAreReplaced) {
    TempDir d;
    const std::string mp3 = d.file("0001.mp3");
    writeFile(mp3, silentMp3(2));
    {
        // Tagged elsewhere: a comment, a user text frame, a back cover, an old front cover and
        // an old title.
        TagLib::MPEG::File f(mp3.c_str(), false);
        TagLib::ID3v2::Tag* tag = f.ID3v2Tag(true);
        tag->setTitle(TagLib::String("Старое название", TagLib::String::UTF8));
        tag->setComment(TagLib::String("Записано с радио", TagLib::String::UTF8));
        auto* txxx = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
        txxx->setDescription(TagLib::String("Чтец", TagLib::String::UTF8));
        txxx->setText(TagLib::String("Иван Иванов", TagLib::String::UTF8));
        tag->addFrame(txxx);
        for (auto type : {TagLib::ID3v2::AttachedPictureFrame::BackCover,
                          TagLib::ID3v2::AttachedPictureFrame::FrontCover}) {
            auto* pic = new TagLib::ID3v2::AttachedPictureFrame;
            pic->setMimeType(type == TagLib::ID3v2::AttachedPictureFrame::BackCover ? "image/png"
                                                                                    : "image/gif");
            pic->setType(type);
            pic->setPicture(TagLib::ByteVector("GIF89a", 6));
            tag->addFrame(pic);
        }
        ASSERT_TRUE(f.save(TagLib::MPEG::File::ID3v2));
    }
    const std::string audio = silentMp3(2);

    tg::writeChunkTags(mp3, 1, 3, bookTags("Книга"));
    auto m = framesOf(mp3);
    EXPECT_EQ(m["TIT2"], "Книга — 1");
    EXPECT_EQ(m["TRCK"], "1/3");
    EXPECT_EQ(m["COMM"], "Записано с радио");
    EXPECT_EQ(m["TXXX"], "[Чтец] Иван Иванов");
    EXPECT_EQ(m["APIC 4"], "image/png");  // the back cover
    EXPECT_EQ(m.count("APIC 3"), 0u);     // the front cover is this program's: none is known
    const std::string tagged = readFile(mp3);
    EXPECT_EQ(tagged.substr(0, 3), "ID3");
    ASSERT_GT(tagged.size(), audio.size());
    EXPECT_EQ(tagged.substr(tagged.size() - audio.size()), audio);
}

TEST(ChunkTagsOfOthers, TheFilesModeIsKeptAndAReadOnlyFileIsLeftAlone) {
    TempDir d;
    const std::string mp3 = d.file("0001.mp3");
    const std::string bare = silentMp3(1);
    for (mode_t mode : {0644, 0600, 0640, 0664}) {
        SCOPED_TRACE(mode);
        writeFile(mp3, bare);
        ASSERT_EQ(::chmod(mp3.c_str(), mode), 0);
        tg::writeChunkTags(mp3, 1, 1, bookTags("Книга"));
        struct stat st {};
        ASSERT_EQ(::stat(mp3.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(framesOf(mp3)["TIT2"], "Книга — 1");
    }
    // Read-only by its mode: not rewritten, whoever runs the program (root may write it).
    for (mode_t mode : {0444, 0400, 0555}) {
        SCOPED_TRACE(mode);
        writeFile(mp3, bare);
        ASSERT_EQ(::chmod(mp3.c_str(), mode), 0);
        try {
            tg::writeChunkTags(mp3, 1, 1, bookTags("Книга"));
            ADD_FAILURE() << "a read-only file was rewritten";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "теги не записаны: «" + mp3 + "» — файл только для чтения");
        }
        ::chmod(mp3.c_str(), 0644);
        EXPECT_EQ(readFile(mp3), bare);
        EXPECT_EQ(namesIn(d.str()), std::vector<std::string>{"0001.mp3"});
    }
}

// A disk that fills up while the copy is written: the file stays as it was, the message names
// it, and no copy is left.
TEST(ChunkTagsOfOthers, ACopyThatCannotBeWrittenInFullLeavesNothingBehind) {
    TempDir d;
    const std::string mp3 = d.file("0001.mp3");
    writeFile(mp3, silentMp3(3));
    const std::string before = readFile(mp3);
    ASSERT_GT(before.size(), 8000u);
    {
        FileSizeLimit limit(4096);
        try {
            tg::writeChunkTags(mp3, 1, 1, bookTags("Книга"));
            ADD_FAILURE() << "tagged past the limit";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "теги не записаны: «" + mp3 + "» не перезаписывается: файл слишком велик");
        }
    }
    EXPECT_EQ(readFile(mp3), before);
    EXPECT_EQ(namesIn(d.str()), std::vector<std::string>{"0001.mp3"});
}

TEST(ChunkTagsOfOthers, AReadOnlyFolderIsNamedByTheFileAndLeftClean) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempDir d;
    fs::create_directory(d.file("locked"));
    const std::string mp3 = d.file("locked/0001.mp3");
    writeFile(mp3, silentMp3(1));
    ::chmod(d.file("locked").c_str(), 0555);
    try {
        tg::writeChunkTags(mp3, 1, 1, bookTags("Книга"));
        ADD_FAILURE() << "tagged in a read-only folder";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "теги не записаны: «" + mp3 + "» не перезаписывается: нет прав доступа");
    }
    ::chmod(d.file("locked").c_str(), 0755);
    EXPECT_EQ(namesIn(d.file("locked")), std::vector<std::string>{"0001.mp3"});
}

TEST(PlaylistWriting, AFailedWriteSaysWhyAndKeepsTheOldPlaylist) {
    TempDir d;
    const std::string path = d.file("Книга.m3u8");
    writeFile(path, "#EXTM3U\nстарый\n");
    std::vector<tg::PlaylistEntry> entries;
    for (int k = 1; k <= 400; ++k) entries.push_back({tg::chunkFileName(k), 60, "Книга — 1"});
    {
        FileSizeLimit limit(4096);
        try {
            tg::writePlaylist(path, entries);
            ADD_FAILURE() << "written past the limit";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Список воспроизведения «" + path + "» не записан: файл слишком велик");
        }
    }
    EXPECT_EQ(readFile(path), "#EXTM3U\nстарый\n");
    EXPECT_EQ(namesIn(d.str()), std::vector<std::string>{"Книга.m3u8"});
}

// A folder entry takes 255 bytes: 127 Cyrillic letters. The playlist of a title near that, and
// its temporary copy, still fit; the title is cut on a letter, never inside one.
TEST(PlaylistWriting, ALongTitleGetsAPlaylistNameThatFits) {
    TempDir d;
    struct Case {
        std::size_t letters;
        std::string name;
    } cases[] = {
        {100, cyrillic(100) + ".m3u8"},
        {122, cyrillic(122) + ".m3u8"},  // its copy «.<title>.m3u8.new» takes 254 bytes
        {124, cyrillic(124) + ".m3u8"},  // the copy's name would take 258
        {125, cyrillic(125) + ".m3u8"},  // the name takes 255 exactly
        {126, cyrillic(125) + ".m3u8"},
        {127, cyrillic(125) + ".m3u8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letters);
        const std::string path = tg::playlistPath(d.str(), cyrillic(c.letters));
        EXPECT_EQ(path, d.file(c.name));
        EXPECT_EQ(tg::writePlaylist(path, {{"0001.mp3", 5, "Книга — 1"}}), path);
        EXPECT_EQ(readFile(path), "#EXTM3U\n#EXTINF:5,Книга — 1\n0001.mp3\n");
        EXPECT_EQ(namesIn(d.str()), std::vector<std::string>{c.name});
        fs::remove(path);
    }
    // An odd byte count: one byte more would split the last letter.
    EXPECT_EQ(tg::playlistPath(d.str(), "a" + cyrillic(126)),
              d.file("a" + cyrillic(124) + ".m3u8"));
}

TEST(TagFolderSafety, AFolderThatIsNoBookFolderIsRefusedUntouched) {
    TempDir d;
    const std::string folder = d.file("Музыка");
    fs::create_directories(folder);
    writeFile(folder + "/0001.mp3", silentMp3(1));
    {
        TagLib::MPEG::File f((folder + "/0001.mp3").c_str(), false);
        f.ID3v2Tag(true)->setTitle("Песня");
        f.ID3v2Tag(true)->setArtist("Исполнитель");
        ASSERT_TRUE(f.save(TagLib::MPEG::File::ID3v2));
    }
    writeFile(folder + "/0002.mp3", silentMp3(1));
    writeFile(folder + "/.0002.mp3.tagging", "чужой файл");
    const std::string before = readFile(folder + "/0001.mp3");
    try {
        tg::tagBookFolder(folder);
        ADD_FAILURE() << "tagged a folder that is no book folder";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Папка «" + folder + "» — не папка книги"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(readFile(folder + "/0001.mp3"), before);
    EXPECT_EQ(namesIn(folder),
              (std::vector<std::string>{".0002.mp3.tagging", "0001.mp3", "0002.mp3"}));

    // What a run leaves makes it a book folder: the cut record, a chunk text, the book's
    // text, its metadata or its playlist.
    for (const std::string& marker :
         {std::string(conversion::kCutRecordName), std::string("0003.txt"),
          std::string("Музыка.txt"), std::string("Музыка.meta.json"), std::string("Музыка.m3u8")}) {
        SCOPED_TRACE(marker);
        TempDir b;
        const std::string book = b.file("Музыка");
        fs::create_directories(book);
        writeFile(book + "/0001.mp3", silentMp3(1));
        writeFile(book + "/" + marker, marker == "Музыка.meta.json" ? "{}" : "текст");
        tg::FolderTagResult r = tg::tagBookFolder(book);
        EXPECT_EQ(r.tagged, std::vector<int>{1});
    }
}

// A chunk whose tags fail and a playlist that fails too: each is told, by its file.
TEST(TagFolderSafety, EveryFailureIsToldWhenThePlaylistFailsToo) {
    TempDir d;
    const std::string folder = d.file("Книга");
    fs::create_directories(folder);
    for (int k = 1; k <= 2; ++k) writeFile(folder + "/" + tg::chunkFileName(k), silentMp3(1));
    writeFile(folder + "/0003.txt", "ещё не озвучен");
    ::chmod((folder + "/0001.mp3").c_str(), 0444);
    // Where the playlist's copy goes, a folder with something in it stands.
    fs::create_directories(folder + "/.Книга.m3u8.new/x");

    tg::FolderTagResult r = tg::tagBookFolder(folder);
    EXPECT_EQ(r.tagged, std::vector<int>{2});
    ASSERT_EQ(r.failed.size(), 1u);
    EXPECT_EQ(r.failed[0].first, 1);
    EXPECT_EQ(r.failed[0].second,
              "теги не записаны: «" + folder + "/0001.mp3» — файл только для чтения");
    EXPECT_EQ(
        r.playlistError.rfind("Список воспроизведения «" + folder + "/Книга.m3u8» не записан: ", 0),
        0u)
        << r.playlistError;
    EXPECT_FALSE(fs::exists(folder + "/Книга.m3u8"));

    // The run's own end of the book says both as well.
    const std::string w = tg::writeBookPlaylist(folder, "Книга", "", 3);
    EXPECT_NE(w.find("0001.mp3: теги не записаны"), std::string::npos) << w;
    EXPECT_NE(w.find("Список воспроизведения «" + folder + "/Книга.m3u8» не записан"),
              std::string::npos)
        << w;
    ::chmod((folder + "/0001.mp3").c_str(), 0644);
}

// The longest title a book text «<title>.txt» can have: 125 Cyrillic letters. Its playlist,
// the copy of that, and its metadata kept in the book folder get names that fit.
TEST(TagFolderSafety, TheLongestTitleIsTaggedWithNamesThatFit) {
    TempDir d;
    const std::string title = cyrillic(125);  // 250 bytes
    EXPECT_EQ(tg::metadataName(title), cyrillic(122) + ".meta.json");
    fs::create_directories(d.file("lib"));
    writeFile(d.file("lib/" + title + ".txt"), "текст");
    writeFile(d.file("lib/" + tg::metadataName(title)),
              R"({"title":"Настоящее","authors":["Автор"]})");
    const std::string folder = d.file(title);
    fs::create_directories(folder);
    writeFile(folder + "/0001.mp3", silentMp3(1));
    EXPECT_EQ(tg::loadBookTags(folder, title, d.file("lib/" + title + ".txt")).title, "Настоящее");
    fs::remove_all(d.file("lib"));

    tg::FolderTagResult r = tg::tagBookFolder(folder);
    EXPECT_EQ(r.tagged, std::vector<int>{1});
    EXPECT_EQ(r.playlistError, "");
    EXPECT_EQ(r.playlist, folder + "/" + title + ".m3u8");
    EXPECT_EQ(readFile(r.playlist), "#EXTM3U\n#EXTINF:1,Настоящее — 1\n0001.mp3\n");
    EXPECT_EQ(framesOf(folder + "/0001.mp3")["TPE1"], "Автор");
    EXPECT_EQ(namesIn(folder),
              (std::vector<std::string>{"0001.mp3", tg::metadataName(title), title + ".m3u8"}));
}

// A title or an author of a page of text: the tags, the playlist and the metadata kept in the
// book folder hold 300 characters of it, cut on a character.
TEST(TagFolderSafety, LongTitlesAndAuthorsAreCutTo300Characters) {
    TempDir d;
    fs::create_directories(d.file("lib"));
    fs::create_directories(d.file("out/Книга"));
    writeFile(d.file("lib/Книга.txt"), "текст");
    const std::string longTitle = cyrillic(1000);
    std::string authors = "[\"" + std::string(2000, 'a') + "\"";
    for (int i = 0; i < 50; ++i) authors += ",\"Соавтор " + std::to_string(i) + "\"";
    authors += "]";
    writeFile(d.file("lib/Книга.meta.json"),
              "{\"title\":\"" + longTitle + "\",\"authors\":" + authors + "}");
    writeFile(d.file("out/Книга/0001.mp3"), silentMp3(1));

    tg::BookTags t = tg::loadBookTags(d.file("out/Книга"), "Книга", d.file("lib/Книга.txt"));
    EXPECT_EQ(t.title, cyrillic(300));
    ASSERT_FALSE(t.authors.empty());
    EXPECT_EQ(t.authors[0], std::string(300, 'a'));
    tg::writeChunkTags(d.file("out/Книга/0001.mp3"), 1, 1, t);
    auto m = framesOf(d.file("out/Книга/0001.mp3"));
    EXPECT_EQ(m["TALB"], cyrillic(300));
    EXPECT_EQ(m["TIT2"], cyrillic(300) + " — 1");
    EXPECT_EQ(m["TPE1"], std::string(300, 'a'));  // no co-author fits beside the first

    // The metadata kept in the book folder holds the same.
    const std::string kept = readFile(d.file("out/Книга/Книга.meta.json"));
    EXPECT_NE(kept.find("\"" + cyrillic(300) + "\""), std::string::npos);
    EXPECT_EQ(kept.find(cyrillic(301)), std::string::npos);
    EXPECT_EQ(kept.find(std::string(301, 'a')), std::string::npos);

    tg::writePlaylist(tg::playlistPath(d.file("out/Книга"), "Книга"),
                      tg::playlistEntries(d.file("out/Книга"), 1, t));
    const std::string list = readFile(d.file("out/Книга/Книга.m3u8"));
    EXPECT_NE(list.find("," + cyrillic(300) + " — 1\n"), std::string::npos);
    EXPECT_TRUE(text::isValidUtf8(list));

    // Co-authors stay while they fit.
    t.authors = {"Первый", "Второй", std::string(290, 'b')};
    tg::writeChunkTags(d.file("out/Книга/0001.mp3"), 1, 1, t);
    EXPECT_EQ(framesOf(d.file("out/Книга/0001.mp3"))["TPE1"], "Первый, Второй");
}

}  // namespace
}  // namespace vocarta::testing
