#include "tagging/mp3_tags.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfilestream.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "tagging/chapter_frames.h"
#include "text/error.h"
#include "text/system_error.h"

namespace fs = std::filesystem;

namespace vocarta::tagging {
namespace {

TagLib::String u8(const std::string& s) {
    return TagLib::String(s, TagLib::String::UTF8);
}

void setText(TagLib::ID3v2::Tag& tag, const char* id, const std::string& value) {
    tag.removeFrames(id);
    if (value.empty()) return;
    auto* f = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
    f->setText(u8(value));
    tag.addFrame(f);  // the tag owns it from here
}

std::string joinAuthors(const std::vector<std::string>& authors) {
    std::string s;
    for (const auto& a : authors)
        if (!a.empty()) s += (s.empty() ? "" : ", ") + a;
    return s;
}

// The picture's type from its first bytes; empty for a file that is no JPEG, PNG or GIF.
std::string imageMime(const std::string& bytes) {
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

void addCover(TagLib::ID3v2::Tag& tag, const std::string& coverPath) {
    tag.removeFrames("APIC");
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

}  // namespace

std::string chunkTitle(const BookTags& t, int n) {
    if (std::string chapter = chapterChunkTitle(t, n); !chapter.empty()) return chapter;
    return t.title + " — " + std::to_string(n);
}

void writeChunkTags(const std::string& mp3Path, int n, int total, const BookTags& t) {
    fs::path target(mp3Path);
    fs::path temp = target.parent_path() / ("." + target.filename().string() + ".tagging");
    std::error_code ec;
    fs::copy_file(target, temp, fs::copy_options::overwrite_existing, ec);
    if (ec)
        throw Error("теги не записаны: копия «" + temp.string() +
                    "» не создана: " + systemErrorText(ec));
    struct Cleanup {
        fs::path p;
        bool keep = false;
        ~Cleanup() {
            std::error_code e;
            if (!keep) fs::remove(p, e);
        }
    } cleanup{temp};

    {
        TagLib::MPEG::File f(temp.c_str(), false);
        if (!f.isValid() || f.firstFrameOffset() < 0)
            throw Error("теги не записаны: «" + mp3Path + "» не читается как MP3");
        f.strip(TagLib::MPEG::File::AllTags);
        TagLib::ID3v2::Tag* tag = f.ID3v2Tag(true);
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
        if (!t.chapters.empty()) addChapterFrames(*tag, t, n, mp3Duration(temp.string()));
        if (!f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4,
                    TagLib::File::DoNotDuplicate))
            throw Error("теги не записаны: «" + temp.string() + "» не сохраняется");
    }
    fs::rename(temp, target, ec);
    if (ec)
        throw Error("теги не записаны: «" + mp3Path + "» не заменяется: " + systemErrorText(ec));
    cleanup.keep = true;
}

double mp3Duration(const std::string& mp3Path) {
    std::error_code ec;
    if (!fs::is_regular_file(mp3Path, ec)) return -1;
    TagLib::MPEG::File f(mp3Path.c_str(), true, TagLib::AudioProperties::Accurate);
    if (!f.isValid() || f.firstFrameOffset() < 0 || !f.audioProperties()) return -1;
    const int ms = f.audioProperties()->lengthInMilliseconds();
    return ms > 0 ? ms / 1000.0 : -1;
}

}  // namespace vocarta::tagging
