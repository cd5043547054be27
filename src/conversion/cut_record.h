#pragma once
// The cut record: a small file in the book folder that says which cut of the book the folder
// holds (an id made anew by every preparation, and the number of chunks) and which book it
// was cut from. The resume file names the cut it was written for, so that a resume file
// left in another current folder, from before the book was cut again, is never taken for
// this cut's; and a second book with the same title is not put into a folder made by
// another one.
//
// File ".vocarta-cut", UTF-8 lines with CR LF, unknown lines ignored:
//   vocarta-cut 1
//   id 3f9c2a61d0b4e857
//   chunks 78
//   source /home/u/Книги/Повесть. Том 1.txt
//   next 12
// "next" is the book's own resume point: the first chunk its voicing has not finished, as
// the resume file's first line says it. «Vocarta.tmp» names only the book voiced last from
// its folder; this line lets continue take up any book by its folder. Records written
// before it was kept have none.
//
// Usage:
//   writeCutRecord(preparingFolder, {newCutId(), chunks, source});   // before the swap
//   if (auto why = resumeCutMismatch(point, bookFolder, resumePath); !why.empty()) ...
//   s.bookName = bookTitleFor(s.Dest, title, source);
#include <optional>
#include <string>

#include "conversion/resume_file.h"

namespace vocarta::conversion {

inline constexpr const char* kCutRecordName = ".vocarta-cut";

struct CutRecord {
    std::string id;
    int chunks = 0;
    std::string source;  // the book the cut was prepared from (absolute, UTF-8); may be empty
    int next = 0;        // the first chunk not voiced yet; 0: not recorded
};

// The resume point of the book in `bookFolder` by its own record: where continue with this
// folder starts. Throws vocarta::Error (Russian) when the folder has no record.
ResumePoint bookResumePoint(const std::string& bookFolder);

// A new id: 16 hexadecimal digits, different for every preparation.
std::string newCutId();

// Writes the record into `bookFolder` atomically. Throws vocarta::Error (Russian) when the
// folder cannot be written to.
void writeCutRecord(const std::string& bookFolder, const CutRecord& record);

// The record of `bookFolder`; nullopt when there is none (a folder cut before records were
// kept) or it cannot be read as one.
std::optional<CutRecord> readCutRecord(const std::string& bookFolder);

// Why the resume point does not belong to the cut that `bookFolder` holds, in Russian, with
// what to do; empty when it does, or when the folder has no record to tell by. A resume
// file without a cut id (written before ids were kept) belongs to the cut when its last
// chunk is the cut's.
std::string resumeCutMismatch(const ResumePoint& point, const std::string& bookFolder,
                              const std::string& resumePath);

// True when the two paths name the same book file.
bool sameBook(const std::string& a, const std::string& b);

// The title whose book folder in `Dest` the book `source` goes into: `title` itself unless
// its folder was cut from another book, else «title (2)», «title (3)»… the first one that
// is free or was cut from `source`. A folder without a record is taken as it is.
std::string bookTitleFor(const std::string& Dest, const std::string& title,
                         const std::string& source);

}  // namespace vocarta::conversion
