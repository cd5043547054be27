/*
 * Turns the chapter list into what one chunk's MP3 says of it: a title line, and timed CHAP frames
 * under one CTOC frame. Both functions get their chapters from chaptersOfChunk, so the title names
 * the same chapter that the first frame marks. They change only the tag in memory; writing it to
 * the file is left to the caller.
 */
#include "tagging/chapter_frames.h"

#include <taglib/chapterframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/tableofcontentsframe.h>
#include <taglib/textidentificationframe.h>

#include <algorithm>
#include <cmath>

#include "tagging/chapter_list.h"

namespace vocarta::tagging {
namespace {

TagLib::ID3v2::Frame* titleFrame(const std::string& title) {
    auto* f = new TagLib::ID3v2::TextIdentificationFrame("TIT2", TagLib::String::UTF8);
    f->setText(TagLib::String(title, TagLib::String::UTF8));
    return f;
}

}  // namespace

// An empty result is a signal: chunkTitle then falls back to the book's title and the number. When
// several chapters begin in the chunk, the first names it.
std::string chapterChunkTitle(const BookTags& t, int n) {
    const ChunkChapters c = chaptersOfChunk(t.chapters, n);
    const std::string number = std::to_string(n) + ". ";
    if (!c.beginning.empty()) return number + c.beginning.front().title;
    if (c.continued) return number + c.continued->title + " (продолжение)";
    return {};
}

void addChapterFrames(TagLib::ID3v2::Tag& tag, const BookTags& t, int n, double seconds) {
    // Old frames go before the early return, so a chunk that has lost its chapters loses their
    // frames too.
    tag.removeFrames("CHAP");
    tag.removeFrames("CTOC");
    const ChunkChapters c = chaptersOfChunk(t.chapters, n);
    if (c.beginning.empty()) return;
    // A length of -1 (mp3Duration could not tell) becomes 0 here, before the cast to unsigned.
    const auto endMs = static_cast<unsigned>(std::lround(std::max(0.0, seconds) * 1000));
    std::vector<unsigned> starts;
    for (const Chapter& ch : c.beginning) {
        const double at = ch.seconds ? *ch.seconds : estimatedChapterSeconds(ch, seconds);
        starts.push_back(std::min(endMs, static_cast<unsigned>(std::lround(at * 1000))));
    }
    TagLib::ByteVectorList ids;
    for (std::size_t i = 0; i < c.beginning.size(); ++i) {
        const TagLib::ByteVector id(("chp" + std::to_string(i + 1)).c_str());
        ids.append(id);
        // Starts 0 and 25000 in 60000 ms give 0–25000 and 25000–60000; the max below keeps an
        // unordered list from ending a chapter before it starts.
        const unsigned end = i + 1 < starts.size() ? starts[i + 1] : endMs;
        TagLib::ID3v2::FrameList embedded;
        embedded.append(titleFrame(c.beginning[i].title));
        // Offsets unknown: players go by the times.
        tag.addFrame(new TagLib::ID3v2::ChapterFrame(id, starts[i], std::max(end, starts[i]),
                                                     0xFFFFFFFF, 0xFFFFFFFF, embedded));
    }
    TagLib::ID3v2::FrameList tocTitle;
    tocTitle.append(titleFrame(t.title));
    auto* toc = new TagLib::ID3v2::TableOfContentsFrame("toc", ids, tocTitle);
    toc->setIsTopLevel(true);
    toc->setIsOrdered(true);
    tag.addFrame(toc);
}

}  // namespace vocarta::tagging
