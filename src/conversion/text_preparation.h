#pragma once
// Text preparation: `prepareLine` turns one book line (joined with the lines that belong to it)
// into one line of speech-engine input and writes it to the open chunk file; `endChunk` closes a
// chunk and moves on to the next one.
//
// The book stays open between calls: `prepareLine` reads further lines from it when it joins.
// Only the current (possibly joined) line is ever held, never the book.
// Errors (a write that fails, a book that cannot be read) are thrown as vocarta::Error.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "conversion/chapter_collector.h"
#include "conversion/conversion_observer.h"
#include "conversion/conversion_state.h"
#include "conversion/dialogue_markup.h"
#include "conversion/job_parameters.h"
#include "dictionary/dictionary.h"
#include "text/line_reader.h"
#include "text/line_writer.h"

namespace vocarta::conversion {

// The fixed texts, as cp1251 bytes. P paragraph pause, V narration speed, H narration pitch.
std::string shortLinePause(int P);                 // " .\pau=P\."
std::string dotPause(int P);                       // " . \pau=P\."
std::string narrationPrefix(int H, int V, int P);  // ".\pit=H\.\Spd=V\.\pau=P\ "
std::string chunkTailLine(int k);                  // "конец блока   k."
std::string tailSpacerLine(int V, int P);          // " .\Spd=V\.\pau=P\"
std::string chunkHeader(int k, int H, int V);      // "блок   k. \pit=H\.\Spd=V\"
std::string voiceHeader(int H, int V);             // " \pit=H\.\Spd=V\": no words

class TextPreparation {
  public:
    // `dictionary` and `observer` may be null. The parameters are read once, here: during
    // preparation nothing can change them.
    TextPreparation(ConversionState& state, const JobParameters& p,
                    const dictionary::Dictionary* dictionary, ConversionObserver* observer);

    // The open book that `prepareLine` reads joined lines from; null means no further lines.
    void setBook(text::LineReader* book) { m_book = book; }
    // Where the chapters go as their lines are prepared; null (the default): nowhere.
    void setChapterCollector(ChapterCollector* chapters) { m_chapters = chapters; }

    // Creates (or truncates) the current chunk's text file `w` and opens it for writing.
    void openChunk();
    // Writes one line (plus CR LF) to the open chunk file, as the closing lines are written.
    void writeLine(const std::string& cp1251Line) { m_chunk.writeLine(cp1251Line); }
    // Flushes and closes the open chunk file; throws when the data did not reach the disk.
    void closeChunk() {
        if (m_chapters) m_chapters->chunkClosed(m_s.chunkNumber, chunkBytes(), chunkLines());
        m_chunk.commit();
    }

    // Prepares `line` (the line just read, without its line end), writes it and changes
    // chunks when the fill passes the budget. On return `line` is the line as written.
    void prepareLine();
    // Closes the current chunk with its tail and advances to the next chunk (`nextChunk`).
    void endChunk();

  private:
    bool nextBookLine(std::string& line);
    void cleanUpPunctuation();

    ConversionState& m_s;
    const JobParameters& m_p;
    const dictionary::Dictionary* m_dictionary;
    ConversionObserver* m_observer;
    DialogMarkup m_dialogs;
    text::LineReader* m_book = nullptr;
    text::LineWriter m_chunk;
    std::int64_t chunkBytes() const { return static_cast<std::int64_t>(m_chunk.bytesWritten()); }
    std::int64_t chunkLines() const { return static_cast<std::int64_t>(m_chunk.linesWritten()); }
    ChapterCollector* m_chapters = nullptr;
    std::size_t m_linesRead = 0;  // book lines taken so far, joined ones too

    std::string m_shortLinePause, m_dotPause, m_prefix, m_tailSpacer;
    std::string m_ellipsis;     // character 133
    std::string m_next;         // scratch: the line appended while joining
    std::vector<char> m_clean;  // scratch: the line during the punctuation clean-up
    bool m_statusShown = false;
    std::set<std::size_t> m_growthReported;  // dictionary rules already reported as too long
};

}  // namespace vocarta::conversion
