#pragma once
// ConversionJob: the start operation. prepare() is its text side: it takes the book line
// by line through the text preparation into the chunk files of the book folder, appends
// the closing lines and records the run in the resume file. The chunk loop (voicing) works
// on the same state() and the resume file afterwards.
//
// Usage:
//   ConversionJob job(params, &dictionary, &observer);
//   PrepareResult r = job.prepare();   // throws vocarta::Error on a missing book etc.
//   if (r.stopped) ...;                // requestStop() was called between two lines
//   if (r.voicingFollows) ...;         // not text-only: the chunk loop comes next
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/conversion_observer.h"
#include "conversion/conversion_state.h"
#include "conversion/job_parameters.h"
#include "conversion/resume_file.h"
#include "dictionary/dictionary.h"
#include "tagging/chapter_list.h"
#include "text/line_reader.h"

namespace vocarta::conversion {

// The closing lines of every book, cp1251.
std::string endOfBookLine();      // ".\pau=500\. конец произведения."
std::string closingCreditLine();  // three short sentences, each led by ".\pau=500\. "

// Removes the preparation folders that killed runs left in the working folder `dest`
// (those whose run no longer holds their lock).
void removeStalePreparations(const std::string& dest);

struct PrepareResult {
    int chunks = 0;                          // last chunk written (`chunkNumber`)
    std::int64_t counted = 0;                // characters counted (`preparedChars`)
    std::string bookFolder;                  // Dest + bookName
    bool stopped = false;                    // stopped between lines: no resume file was written
    bool voicingFollows = false;             // not text-only: the chunk loop should run next
    std::vector<tagging::Chapter> chapters;  // the book folder's chapter list, as written
};

class ConversionJob {
  public:
    // `dictionary` and `observer` may be null. The parameters are copied.
    ConversionJob(const JobParameters& p, const dictionary::Dictionary* dictionary,
                  ConversionObserver* observer);

    // Start steps 1 to 14. Throws vocarta::Error with a Russian message, having written
    // nothing, when no book is given, the book cannot be read, the title is unusable or
    // the book folder cannot be created. Errors while writing chunks are thrown too; the
    // resume file is then left as it was.
    PrepareResult prepare();

    // Asks the job to stop; it is checked between two lines (and by the chunk loop between
    // chunks). Safe to call from a signal handler through stopFlag().
    void requestStop() { m_stop.store(true); }
    bool stopRequested() const { return m_stop.load(); }
    std::atomic<bool>& stopFlag() { return m_stop; }

    ConversionState& state() { return m_state; }
    const ConversionState& state() const { return m_state; }
    const JobParameters& parameters() const { return m_params; }
    JobParameters& parameters() { return m_params; }
    const dictionary::Dictionary* dictionary() const { return m_dictionary; }
    ConversionObserver* observer() const { return m_observer; }

    // The book the user chose, when the parameters' book is the text imported from it: the
    // book folder records it as the book it was cut from. By default the parameters' book.
    void setSourceBook(const std::string& path) { m_sourceBook = path; }

    // Where the resume file goes; "Vocarta.tmp" in the current directory by default.
    void setResumePath(const std::string& path) { m_resumePath = path; }
    const std::string& resumePath() const { return m_resumePath; }

  private:
    PrepareResult run(text::LineReader& book, std::uint64_t bookSize);

    JobParameters m_params;
    const dictionary::Dictionary* m_dictionary;
    ConversionObserver* m_observer;
    ConversionState m_state;
    std::atomic<bool> m_stop{false};
    std::string m_resumePath = kResumeFileName;
    std::string m_sourceBook;
};

}  // namespace vocarta::conversion
