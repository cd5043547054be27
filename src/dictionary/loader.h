#pragma once
// The loader of both dictionary dialects: line classification (classifyLine) and pair
// split (splitPair). It fills a LoadBatch, which the Dictionary takes over only when
// the whole file has been read.
#include <optional>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"

namespace vocarta::dictionary {

// Everything one file contributes, in file order.
struct LoadBatch {
    PackedTexts blocks[kLastBlock - kFirstBlock + 1];  // unsorted
    std::vector<std::string> find, repl;               // working pairs
    std::optional<std::string> version;                // of the last header line
    PackedTexts& block(int n) { return blocks[n - kFirstBlock]; }
};

class Loader {
  public:
    explicit Loader(LoadBatch& out) : m_out(out) {}
    // Classifies one line of the file (without its line end).
    void line(std::string&& r);

    int ownFormat() const { return m_ownFormat; }
    int section() const { return m_section; }

  private:
    void classifyLine();
    bool plainWordLine() const;
    void addPlainWordLine();
    void add(int blockNumber);
    void splitPair();

    LoadBatch& m_out;
    int m_ownFormat = 0;  // own-format flag, 1 after a header line
    int m_section = 1;  // 1 before any section, 2 glitch section, 3 after "# СЛОВОСОЧЕТАНИЯ"
    std::string r;  // the line being classified
};

// Reads the whole file into a batch, or throws vocarta::Error naming it.
LoadBatch readDictionaryFile(const std::string& path);
LoadBatch classifyLines(const std::vector<std::string>& lines);

}  // namespace vocarta::dictionary
