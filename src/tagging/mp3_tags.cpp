#include "tagging/mp3_tags.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfilestream.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "tagging/chapter_frames.h"
#include "tagging/replacement_file.h"
#include "text/error.h"
#include "text/file_name.h"
#include "text/system_error.h"

namespace fs = std::filesystem;

namespace vocarta::tagging {
namespace {

TagLib::String u8(const std::string& s) {
    return TagLib::String(s, TagLib::String::UTF8);
}

// Removing the frames of this id first makes the call a replacement, so a repeated call cannot
// pile up duplicates. An empty value leaves the frame absent rather than blank.
void setText(TagLib::ID3v2::Tag& tag, const char* id, const std::string& value) {
    tag.removeFrames(id);
    if (value.empty()) return;
    auto* f = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
    f->setText(u8(value));
    tag.addFrame(f);  // the tag owns it from here
}

// As many whole authors as fit in kMaxTitleCharacters (the first one always; it fits).
std::string joinAuthors(const std::vector<std::string>& authors) {
    std::string s;
    for (const auto& a : authors) {
        if (a.empty()) continue;
        std::string longer = s + (s.empty() ? "" : ", ") + a;
        if (!s.empty() &&
            text::utf8PrefixCharacters(longer, kMaxTitleCharacters).size() < longer.size())
            break;
        s = std::move(longer);
    }
    return s;
}

// The picture's type from its first bytes; empty for a file that is no JPEG, PNG or GIF.
std::string imageMime(const std::string& bytes) {
    // Each length test asks for one byte more than the signature it compares, so a file holding a
    // bare signature is refused.
    if (bytes.size() > 3 && bytes.compare(0, 3, "\xFF\xD8\xFF") == 0) return "image/jpeg";
    if (bytes.size() > 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0) return "image/png";
    if (bytes.size() > 4 && bytes.compare(0, 4, "GIF8") == 0) return "image/gif";
    return {};
}

bool readWhole(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The front cover is this program's; pictures of other kinds stay.
void addCover(TagLib::ID3v2::Tag& tag, const std::string& coverPath) {
    const TagLib::ID3v2::FrameList pictures = tag.frameList("APIC");
    for (TagLib::ID3v2::Frame* frame : pictures) {
        auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (picture && picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
            tag.removeFrame(frame);
    }
    std::string bytes;
    std::error_code ec;
    // Every chunk carries its own copy: a huge scan would grow a long book by gigabytes.
    if (coverPath.empty() || fs::file_size(coverPath, ec) > kMaxCoverBytes || ec ||
        !readWhole(coverPath, bytes))
        return;
    std::string mime = imageMime(bytes);
    if (mime.empty()) return;  // a cover players cannot show is no cover
    auto* f = new TagLib::ID3v2::AttachedPictureFrame;
    f->setMimeType(mime);
    f->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    f->setPicture(TagLib::ByteVector(bytes.data(), static_cast<unsigned>(bytes.size())));
    tag.addFrame(f);
}

// TagLib finds a tag that follows other bytes too; only one at the very start is replaced.
bool startsWithId3v2(const std::string& path) {
    char head[3] = {};
    std::ifstream in(path, std::ios::binary);
    return in.read(head, 3) && head[0] == 'I' && head[1] == 'D' && head[2] == '3';
}

}  // namespace

std::string chunkTitle(const BookTags& t, int n) {
    if (std::string chapter = chapterChunkTitle(t, n); !chapter.empty()) return chapter;
    return t.title + " — " + std::to_string(n);
}

void writeChunkTags(const std::string& mp3Path, int n, int total, const BookTags& t) {
    const std::string failed = "теги не записаны: «" + mp3Path + "» ";
    struct stat st {};
    if (::stat(mp3Path.c_str(), &st) != 0)
        throw Error(failed + "не читается: " + systemErrorText(errno));
    if (!S_ISREG(st.st_mode)) throw Error(failed + "— не файл");
    // Root may write any file: the file's mode says whether it is to be changed.
    if ((st.st_mode & 0222) == 0) throw Error(failed + "— файл только для чтения");
    if (::access(mp3Path.c_str(), W_OK) != 0)
        throw Error(failed + "не изменяется: " + systemErrorText(errno));

    TagLib::ByteVector tagBytes;
    off_t audioStart = 0;
    {
        // Only read: the file itself is replaced, never written.
        TagLib::FileStream stream(mp3Path.c_str(), true);
        TagLib::MPEG::File f(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
        if (!f.isValid() || f.firstFrameOffset() < 0) throw Error(failed + "не читается как MP3");
        // Frames this program does not write (comments, lyrics, another program's own) stay.
        TagLib::ID3v2::Tag* tag = f.ID3v2Tag(true);
        if (f.hasID3v2Tag() && startsWithId3v2(mp3Path))
            audioStart = static_cast<off_t>(tag->header()->completeTagSize());
        const std::string authors = joinAuthors(t.authors);
        setText(*tag, "TIT2", chunkTitle(t, n));
        setText(*tag, "TALB", t.title);
        setText(*tag, "TPE1", authors);
        setText(*tag, "TPE2", authors);
        setText(*tag, "TRCK", std::to_string(n) + "/" + std::to_string(total));
        setText(*tag, "TCON", kGenre);
        setText(*tag, "TDRC", t.year);
        setText(*tag, "TLAN", t.language);
        addCover(*tag, t.coverPath);
        // This program's chapter frames are its own to replace, also by none.
        addChapterFrames(*tag, t, n, t.chapters.empty() ? 0 : mp3Duration(mp3Path));
        tagBytes = tag->render(TagLib::ID3v2::v4);
    }

    // The new tag, then the file's bytes after its old tag as they are, go to a copy that
    // replaces the file only once all of it is on the disk.
    const int in = ::open(mp3Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw Error(failed + "не читается: " + systemErrorText(errno));
    ReplacementFile copy(mp3Path, ".tagging");
    int e = copy.create(st.st_mode & 07777);
    if (e == 0) e = copy.write(std::string_view(tagBytes.data(), tagBytes.size()));
    if (e == 0) e = copy.copyFrom(in, audioStart);
    ::close(in);
    if (e == 0) e = copy.replaceTarget();
    if (e != 0) throw Error(failed + "не перезаписывается: " + systemErrorText(e));
}

double mp3Duration(const std::string& mp3Path) {
    std::error_code ec;
    if (!fs::is_regular_file(mp3Path, ec)) return -1;
    TagLib::MPEG::File f(mp3Path.c_str(), true, TagLib::AudioProperties::Accurate);
    if (!f.isValid() || f.firstFrameOffset() < 0 || !f.audioProperties()) return -1;
    const int ms = f.audioProperties()->lengthInMilliseconds();
    // A length of 0 ms counts as unreadable, like a missing file. 61500 ms gives 61.5.
    return ms > 0 ? ms / 1000.0 : -1;
}

}  // namespace vocarta::tagging
