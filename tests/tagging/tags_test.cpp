// Tags, cover, book metadata and playlist of a book folder, on real MP3s made by lame.
#include <gtest/gtest.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <filesystem>
#include <map>

#include "support/test_support.h"
#include "tagging/book_folder.h"
#include "tagging/book_tags.h"
#include "tagging/mp3_tags.h"
#include "tagging/playlist.h"
#include "text/error.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;
namespace tg = vocarta::tagging;

// A few seconds of tone as an untagged MP3, the way the chunk loop's encoder makes them.
void makeMp3(const std::string& path, int seconds) {
    // The WAV gets the MP3's own name plus ".wav" in the same folder, so it has to be removed
    // before a test lists that folder.
    const std::string wav = path + ".wav";
    auto r = runCommand({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", wav, "synth",
                         std::to_string(seconds), "sine", "440"});
    // An ASSERT in a helper leaves only the helper, so after a failed tool run the calling test
    // still goes on to its next line.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = runCommand({"lame", "--quiet", "-b32", "-m", "m", wav, path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    fs::remove(wav);
}

// The ID3v2 text frames by id, "APIC" as "<mime> <size>", and the tag's version.
std::map<std::string, std::string> readTags(const std::string& path, int* version = nullptr) {
    // The result is a map, so of several frames with one id only the last is seen.
    std::map<std::string, std::string> m;
    // The false turns off reading of the audio properties, because only the tags matter here.
    TagLib::MPEG::File f(path.c_str(), false);
    // Version 0 stands for a file without an ID3v2 tag, which also gives an empty map.
    if (version) *version = f.hasID3v2Tag() ? int(f.ID3v2Tag()->header()->majorVersion()) : 0;
    if (!f.hasID3v2Tag()) return m;
    for (auto* frame : f.ID3v2Tag()->frameList()) {
        // A frame id is bytes with a length, so the string is built from both and doesn't depend
        // on a closing zero.
        const std::string id(frame->frameID().data(), frame->frameID().size());
        if (auto* pic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame))
            m[id] =
                pic->mimeType().to8Bit(true) + " " + std::to_string(pic->picture().size()) +
                (pic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover ? " front" : "");
        else
            m[id] = frame->toString().to8Bit(true);
    }
    // The extra key makes a comparison of the whole map fail if an ID3v1 tag was written beside
    // the ID3v2 one.
    if (f.hasID3v1Tag()) m["ID3v1"] = "yes";
    return m;
}

// The length 8 covers exactly the PNG signature. With the filler that makes 308 bytes, so the
// cover frame reads "image/png 308 front". Nothing after the signature is a real image.
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(300, 'p');

TEST(ChunkTags, EveryTagIsWrittenAndTheAudioFramesStayByteForByte) {
    TempDir d;
    const std::string mp3 = d.file("0003.mp3");
    makeMp3(mp3, 3);
    // These bytes are taken before the first tagging and serve as the reference for both rounds
    // below.
    const std::string audio = readFile(mp3);
    writeFile(d.file("cover.png"), kPng);

    tg::BookTags t;
    t.title = "Драма на охоте";
    t.authors = {"Антон Чехов", "Второй Автор"};
    t.year = "1885";
    t.coverPath = d.file("cover.png");
    tg::writeChunkTags(mp3, 3, 12, t);

    int version = 0;
    auto m = readTags(mp3, &version);
    EXPECT_EQ(version, 4);
    // The whole map is compared, so an unexpected frame fails as surely as a missing one. TLAN is
    // "rus" although the test sets no language: that is the value a fresh BookTags carries.
    EXPECT_EQ(m, (std::map<std::string, std::string>{
                     {"TIT2", "Драма на охоте — 3"},
                     {"TALB", "Драма на охоте"},
                     {"TPE1", "Антон Чехов, Второй Автор"},
                     {"TPE2", "Антон Чехов, Второй Автор"},
                     {"TRCK", "3/12"},
                     {"TCON", "Audiobook"},
                     {"TDRC", "1885"},
                     {"TLAN", "rus"},
                     {"APIC", "image/png " + std::to_string(kPng.size()) + " front"},
                 }));
    // The tag stands in front; everything after it is the encoder's file unchanged.
    std::string tagged = readFile(mp3);
    // This must hold before the subtraction below, since the sizes are unsigned and a shorter file
    // would wrap around. The comparison counts from the end, so the length of the tag needn't be
    // known.
    ASSERT_GT(tagged.size(), audio.size());
    EXPECT_EQ(tagged.substr(0, 3), "ID3");
    EXPECT_TRUE(tagged.compare(tagged.size() - audio.size(), audio.size(), audio) == 0);

    // Tagging again replaces the tags: what is no longer known is gone, the audio stays.
    tg::BookTags plain;
    plain.title = "Другая";
    tg::writeChunkTags(mp3, 1, 1, plain);
    m = readTags(mp3);
    // Absent frames are checked with count(), because operator[] would insert an empty entry for a
    // missing id.
    EXPECT_EQ(m.count("APIC"), 0u);
    EXPECT_EQ(m.count("TPE1"), 0u);
    EXPECT_EQ(m.count("TDRC"), 0u);
    EXPECT_EQ(m["TIT2"], "Другая — 1");
    EXPECT_EQ(m["TRCK"], "1/1");
    tagged = readFile(mp3);
    EXPECT_TRUE(tagged.compare(tagged.size() - audio.size(), audio.size(), audio) == 0);
    // An MP3 holds whole frames plus the encoder's padding, so its length is near 3 seconds but
    // not exact.
    EXPECT_NEAR(tg::mp3Duration(mp3), 3.0, 0.1);

    // A cover too large to copy into every chunk stays out.
    writeFile(d.file("big.png"), kPng + std::string(tg::kMaxCoverBytes, 'x'));
    // The file is 308 bytes over kMaxCoverBytes. The call below must still succeed and just write
    // no picture, so an oversized cover is not an error.
    plain.coverPath = d.file("big.png");
    tg::writeChunkTags(mp3, 1, 1, plain);
    EXPECT_EQ(readTags(mp3).count("APIC"), 0u);
}

TEST(ChunkTags, AFileThatIsNoMp3IsRefusedAndLeftAsItWas) {
    TempDir d;
    struct Case {
        const char* name;
        // A std::string keeps the zero bytes of the WAV header, where a plain C string would end
        // at the first one.
        std::string bytes;
    } cases[] = {
        {"text", "это не звук\r\n"},
        {"empty", ""},
        {"wav header", std::string("RIFF\x24\0\0\0WAVEfmt ", 16)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = d.file("0001.mp3");
        writeFile(path, c.bytes);
        tg::BookTags t;
        t.title = "Книга";
        EXPECT_THROW(tg::writeChunkTags(path, 1, 1, t), Error);
        EXPECT_EQ(readFile(path), c.bytes);
        // A negative duration is how mp3Duration reports a file it can't measure, so 0 doesn't
        // count as failure here.
        EXPECT_LT(tg::mp3Duration(path), 0);
        std::vector<std::string> names;
        // The iterator also returns names that begin with a dot, so a hidden temporary file would
        // show up in the list.
        for (auto& e : fs::directory_iterator(d.path())) names.push_back(e.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"0001.mp3"});  // no copy left behind
    }
}

TEST(BookMetadata, FieldsAreReadWhereTheyAreSound) {
    TempDir d;
    writeFile(d.file("c.jpg"), "\xFF\xD8\xFF\xE0 jpeg");
    struct Case {
        const char* json;
        std::vector<std::string> authors;
        std::string title, year, language, cover;
        // False is expected only where the text isn't a JSON object. An object whose values are
        // all unusable still counts as read.
        bool read;
    } cases[] = {
        {R"({"title":"Пиковая дама","authors":["А. С. Пушкин"],"year":1834,"language":"ru",)"
         R"("cover":"c.jpg"})",
         {"А. С. Пушкин"},
         "Пиковая дама",
         "1834",
         "rus",
         d.file("c.jpg"),
         true},
        {R"({"author":"Ф. Сологуб","date":"1895-03-01","language":"en-GB"})",
         {"Ф. Сологуб"},
         "Папка",
         "1895",
         "eng",
         "",
         true},
        // Unusable values leave what was known.
        {R"({"title":"","authors":[7,""],"year":"около 1900","language":"??","cover":"нет.jpg"})",
         {},
         "Папка",
         "",
         "rus",
         "",
         true},
        {"не JSON", {}, "Папка", "", "rus", "", false},
        {"[1,2]", {}, "Папка", "", "rus", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        writeFile(d.file("book.json"), c.json);
        // Fresh tags for every case keep one row's values out of the next. The preset title shows
        // whether a bad or missing one left it alone, and "rus" in the later rows is likewise the
        // untouched default.
        tg::BookTags t;
        t.title = "Папка";
        EXPECT_EQ(tg::readBookMetadata(d.file("book.json"), t), c.read);
        EXPECT_EQ(t.title, c.title);
        EXPECT_EQ(t.authors, c.authors);
        // A year may come as a number (1834) or from the start of a date ("1895-03-01" gives
        // "1895"), but "около 1900" gives nothing.
        EXPECT_EQ(t.year, c.year);
        EXPECT_EQ(t.language, c.language);
        // A cover name is resolved against the folder of book.json and kept only if the file
        // exists: "c.jpg" becomes a full path, "нет.jpg" stays empty.
        EXPECT_EQ(t.coverPath, c.cover);
    }
}

TEST(BookMetadata, MetadataBesideTheBookIsKeptInTheBookFolder) {
    TempDir d;
    fs::create_directories(d.file("lib"));
    fs::create_directories(d.file("out/Книга"));
    writeFile(d.file("lib/Книга.txt"), "текст");
    writeFile(d.file("lib/обложка.png"), kPng);
    writeFile(d.file("lib/Книга.meta.json"),
              R"({"format":1,"title":"Настоящее название","authors":["Автор"],"year":null,)"
              R"("cover":"обложка.png"})");

    // The metadata is found through the text's path: Книга.txt leads to Книга.meta.json beside it.
    // This first call still returns the library's cover path, while a copy is already placed in
    // the book folder.
    tg::BookTags t = tg::loadBookTags(d.file("out/Книга"), "Книга", d.file("lib/Книга.txt"));
    EXPECT_EQ(t.title, "Настоящее название");
    EXPECT_EQ(t.coverPath, d.file("lib/обложка.png"));
    EXPECT_EQ(readFile(d.file("out/Книга/Книга.cover.png")), kPng);

    // Later runs (continue, tag) no longer need the library.
    fs::remove_all(d.file("lib"));
    // With the library gone and no source path given, title, author and cover can come only from
    // what the first call stored.
    t = tg::loadBookTags(d.file("out/Книга"), "Книга");
    EXPECT_EQ(t.title, "Настоящее название");
    EXPECT_EQ(t.authors, std::vector<std::string>{"Автор"});
    EXPECT_EQ(t.coverPath, d.file("out/Книга/Книга.cover.png"));

    // Without any metadata: the folder's title, and a cover put there by hand.
    TempDir bare;
    writeFile(bare.file("cover.jpg"), "\xFF\xD8\xFF\xE0");
    t = tg::loadBookTags(bare.str(), "Повесть");
    EXPECT_EQ(t.title, "Повесть");
    EXPECT_TRUE(t.authors.empty());
    EXPECT_EQ(t.coverPath, bare.file("cover.jpg"));
}

TEST(Playlist, ListsTheMp3sThatExistInOrderWithTheirSeconds) {
    TempDir d;
    makeMp3(d.file("0001.mp3"), 2);
    makeMp3(d.file("0003.mp3"), 4);
    writeFile(d.file("0004.mp3"), "испорчен");  // not listed: a player could not play it
    tg::BookTags t;
    t.title = "Книга";
    const std::string path = tg::playlistPath(d.str(), "Книга");
    // The 4 is the highest chunk number looked for, not a count of files. Number 2 has no file and
    // 4 can't be played, so two entries remain, and they keep their chunk numbers 1 and 3 in the
    // titles.
    tg::writePlaylist(path, tg::playlistEntries(d.str(), 4, t));
    EXPECT_EQ(path, d.file("Книга.m3u8"));
    EXPECT_EQ(readFile(path),
              "#EXTM3U\n#EXTINF:2,Книга — 1\n0001.mp3\n#EXTINF:4,Книга — 3\n0003.mp3\n");
}

// A run killed between accepting a chunk's MP3 and tagging it: the playlist at the end of the
// next run tags it, and leaves the tags of the others alone.
TEST(Playlist, AChunkLeftWithoutTagsIsTaggedWhenThePlaylistIsWritten) {
    TempDir d;
    makeMp3(d.file("0001.mp3"), 2);
    makeMp3(d.file("0002.mp3"), 2);
    ASSERT_EQ(tg::tagAcceptedChunk(d.str(), "Книга", "", 1, 2), "");
    // The copy is taken after chunk 1 was tagged, so the last check catches a change to its tag as
    // well as to its audio.
    const std::string before = readFile(d.file("0001.mp3"));
    EXPECT_EQ(tg::writeBookPlaylist(d.str(), "Книга", "", 2), "");
    EXPECT_EQ(readTags(d.file("0002.mp3"))["TRCK"], "2/2");
    EXPECT_EQ(readFile(d.file("0001.mp3")), before);
}

TEST(TagFolder, AnOldFolderIsTaggedWithItsOwnTitleAndNumberOfChunks) {
    TempDir d;
    const std::string folder = d.file("Старая книга");
    fs::create_directories(folder);
    makeMp3(folder + "/0001.mp3", 2);
    makeMp3(folder + "/0002.mp3", 2);
    writeFile(folder + "/0003.txt", "ещё не озвучен");
    writeFile(folder + "/.0001.mp3.tagging", "остаток прерванной записи");

    // The trailing slash is deliberate: a path ending in one has an empty filename(), yet the
    // title and the playlist path must come out as without it.
    tg::FolderTagResult r = tg::tagBookFolder(folder + "/");
    EXPECT_EQ(r.title, "Старая книга");
    // The text 0003.txt counts although it has no MP3 yet, which is why chunk 2 is tagged "2/3"
    // and not "2/2".
    EXPECT_EQ(r.lastChunk, 3);
    EXPECT_EQ(r.tagged, (std::vector<int>{1, 2}));
    EXPECT_TRUE(r.failed.empty());
    EXPECT_EQ(readTags(folder + "/0002.mp3")["TRCK"], "2/3");
    EXPECT_EQ(readTags(folder + "/0002.mp3")["TIT2"], "Старая книга — 2");
    EXPECT_EQ(r.playlist, folder + "/Старая книга.m3u8");
    EXPECT_FALSE(fs::exists(folder + "/.0001.mp3.tagging"));

    EXPECT_THROW(tg::tagBookFolder(d.file("нет такой")), Error);
    // A book titled with four digits keeps its imported text «1984.txt» in its folder.
    const std::string digits = d.file("1984");
    fs::create_directories(digits);
    makeMp3(digits + "/0001.mp3", 1);
    writeFile(digits + "/1984.txt", "текст книги");
    // Were 1984.txt taken for a chunk, the last number would be 1984.
    EXPECT_EQ(tg::tagBookFolder(digits).lastChunk, 1);

    fs::create_directories(d.file("пустая"));
    // A folder that exists but holds no chunks is refused like a missing one.
    EXPECT_THROW(tg::tagBookFolder(d.file("пустая")), Error);
}

}  // namespace
}  // namespace vocarta::testing
