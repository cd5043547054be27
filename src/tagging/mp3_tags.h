#pragma once
// ID3v2.4 tags of one chunk MP3, written with TagLib: title «<название> — <n>» (or its
// chapter), chapter frames, album, artist
// and album artist, track n/N, genre, year, language and the cover as the front picture.
// These frames are replaced (and dropped when there is nothing to say); every other frame
// of the file's ID3v2 tag stays, and so does everything after that tag, the audio frames
// byte for byte. The file gets a new tag only through a copy in the same folder, written out
// in full and then renamed over it, with the file's mode: a break or a full disk leaves the
// old file. A file that is read-only by its mode is not changed, whoever runs the program.
#include <cstdint>
#include <string>

#include "tagging/book_tags.h"

namespace vocarta::tagging {

inline constexpr const char* kGenre = "Audiobook";
// A larger cover is left out of the tags (it stays in the book folder).
inline constexpr std::uintmax_t kMaxCoverBytes = 2 * 1024 * 1024;

// «<название> — <n>», n without leading zeros; in a book with chapters «n. <chapter>»
// (chapter_frames.h).
std::string chunkTitle(const BookTags& t, int n);

// Throws vocarta::Error (Russian, naming the file) when it is not an MP3, is read-only or
// cannot be rewritten; the file is then as it was and no copy is left.
void writeChunkTags(const std::string& mp3Path, int n, int total, const BookTags& t);

// Duration of an MP3 in seconds from TagLib's reading of its frames; negative when the file
// is missing or no MP3.
double mp3Duration(const std::string& mp3Path);

}  // namespace vocarta::tagging
