#pragma once
// The resume file "Vocarta.tmp": four cp1251 lines with CR LF in the current directory.
//   1  first chunk to voice      2  last chunk of the book
//   3  working folder Dest (with its trailing "/")   4  book title bookName
// and a fifth, the id of the cut it was written for (cut_record.h), when that is known.
// Files without it, as earlier versions wrote them, are read as before.
// Every write replaces the whole file atomically, so a failed write leaves the previous
// file as it was. Reading tolerates blanks around the numbers.
#include <memory>
#include <string>
#include <utility>

#include "text/line_writer.h"

namespace vocarta::conversion {

inline constexpr const char* kResumeFileName = "Vocarta.tmp";

struct ResumePoint {
    ResumePoint() = default;
    ResumePoint(int startLine, int lastChunk, std::string workFolder, std::string title,
                std::string cutId = {})
        : start(startLine),
          lastChunk(lastChunk),
          Dest(std::move(workFolder)),
          bookName(std::move(title)),
          cut(std::move(cutId)) {}

    int start = 1;         // line 1
    int lastChunk = 0;     // line 2
    std::string Dest;      // line 3, UTF-8 path
    std::string bookName;  // line 4, UTF-8 title
    std::string cut;       // line 5, the cut id; empty when the file has none
};

// Throws vocarta::Error when the working folder or the title cannot be one line of the
// file: a character cp1251 cannot hold, or a line break (it would shift the lines after it).
void checkResumeFields(const std::string& Dest, const std::string& bookName);

// Writes the four lines, and the cut id when there is one. Throws vocarta::Error (the old file
// stays) when the folder is not writable or checkResumeFields refuses a path.
void writeResumeFile(const ResumePoint& point, const std::string& path = kResumeFileName);

// The same file written out beside its place but not yet put there: commit() on the result
// is then only a rename, for a caller that must change the folders and the resume file
// as nearly at once as it can.
std::unique_ptr<text::LineWriter> stageResumeFile(const ResumePoint& point,
                                                  const std::string& path = kResumeFileName);

// Reads the four lines and the cut id if present. Throws vocarta::Error with a Russian message when
// the file is missing or unreadable, has fewer than four lines, a number line holds no whole
// number, or the title would lead out of the working folder.
ResumePoint readResumeFile(const std::string& path = kResumeFileName);

}  // namespace vocarta::conversion
