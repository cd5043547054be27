#pragma once
// What a chunk MP3 says of the book's chapters: its title tells where in the book it is
// («7. Глава III», «8. Глава III (продолжение)»), and its ID3v2 tag carries a chapter frame
// (CHAP) for each chapter that begins in it, with its time, under a table of contents (CTOC).
#include <string>

#include "tagging/book_tags.h"

namespace TagLib::ID3v2 {
class Tag;
}

namespace vocarta::tagging {

// The chunk's title from the chapter list: «n. <first chapter beginning in it>», or
// «n. <chapter it continues> (продолжение)»; empty when the book has no chapter there yet.
std::string chapterChunkTitle(const BookTags& t, int n);

// Adds the CHAP and CTOC frames of chunk n, whose audio lasts `seconds`, to `tag`;
// nothing when no chapter begins in it.
void addChapterFrames(TagLib::ID3v2::Tag& tag, const BookTags& t, int n, double seconds);

}  // namespace vocarta::tagging
