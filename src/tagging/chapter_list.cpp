/*
 * Keeps two JSON files: the book folder's chapter list and the heading marks beside an imported
 * text. Reading is forgiving, giving an empty result for a bad file and skipping bad entries,
 * while writing replaces the whole file and throws on failure. Chapter times are filled in by
 * reading the list, changing the entries of one chunk and writing all of it back. No state is held
 * between calls, so the files alone carry what is known.
 */
#include "tagging/chapter_list.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>

#include "text/error.h"
#include "text/line_writer.h"

namespace fs = std::filesystem;

namespace vocarta::tagging {
namespace {

// A chapter list is a few kilobytes; anything much larger is no such file.
constexpr std::uintmax_t kMaxListBytes = 16u * 1024 * 1024;

// Gives a value only when the root is an object, which lets callers use find() on it at once.
// Parsing is told not to throw; broken JSON comes back as a discarded value.
std::optional<nlohmann::json> readJson(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > kMaxListBytes || ec)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    nlohmann::json j = nlohmann::json::parse(bytes, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

// A missing key and a value of another type both give `otherwise`. A fraction asked for as an
// integer loses its decimals: 2.7 is read as 2.
template <class T>
T number(const nlohmann::json& j, const char* key, T otherwise) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return otherwise;
    return it->get<T>();
}

std::string string(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void writeAtomically(const std::string& path, const std::string& text) {
    vocarta::text::LineWriter w(path, vocarta::text::LineWriter::Mode::Atomic);
    w.write(text);
    w.commit();
}

// Only the last extension goes: «dir/a.b.txt» becomes «dir/a.b».
std::string withoutExtension(const std::string& path) {
    const fs::path p(path);
    return (p.parent_path() / p.stem()).string();
}

}  // namespace

Chapter makeChapter(const std::string& title, int level, int chunk, std::int64_t offset,
                    std::int64_t chunkLength, std::optional<double> seconds) {
    Chapter c;
    c.title = title;
    c.level = level;
    c.chunk = chunk;
    // The text offsets start out equal to the file's; a caller whose speech text differs has to
    // set them afterwards. `timeSource` stays empty, which chapterListJson writes as an estimate
    // when there is a time.
    c.offset = c.textOffset = offset;
    c.chunkLength = c.textLength = chunkLength;
    c.seconds = seconds;
    return c;
}

std::string chapterListPath(const std::string& bookFolder) {
    return (fs::path(bookFolder) / kChapterListName).string();
}

std::vector<Chapter> readChapterList(const std::string& bookFolder) {
    std::vector<Chapter> list;
    auto j = readJson(chapterListPath(bookFolder));
    if (!j) return list;
    auto it = j->find("chapters");
    if (it == j->end() || !it->is_array()) return list;
    for (const auto& e : *it) {
        if (!e.is_object()) continue;
        Chapter c;
        c.title = string(e, "title");
        c.level = number(e, "level", 1);
        c.chunk = number(e, "chunk", 0);
        c.offset = number<std::int64_t>(e, "offset", 0);
        c.chunkLength = number<std::int64_t>(e, "chunk_length", 0);
        // A null or negative time leaves `seconds` empty, so recordChapterTimes sees the chapter
        // as still untimed and fills it in.
        if (auto t = e.find("time"); t != e.end() && t->is_number() && t->get<double>() >= 0)
            c.seconds = t->get<double>();
        // The fallbacks are the file offsets just read, so these two lines must come after them.
        c.textOffset = number<std::int64_t>(e, "text_offset", c.offset);
        c.textLength = number<std::int64_t>(e, "text_length", c.chunkLength);
        c.timeSource = string(e, "time_source");
        if (c.chunk < 1 || c.title.empty()) continue;
        list.push_back(std::move(c));
    }
    return list;
}

std::string chapterListJson(const std::vector<Chapter>& chapters) {
    nlohmann::json list = nlohmann::json::array();
    for (const Chapter& c : chapters) {
        nlohmann::json e = {{"title", c.title},
                            {"level", c.level},
                            {"chunk", c.chunk},
                            {"offset", c.offset},
                            {"chunk_length", c.chunkLength},
                            {"text_offset", c.textOffset},
                            {"text_length", c.textLength}};
        if (c.seconds) {
            // Times are kept to the millisecond: 12.34567 is stored as 12.346.
            e["time"] = std::round(*c.seconds * 1000) / 1000;
            e["time_source"] = c.timeSource.empty() ? kTimeEstimated : c.timeSource;
        } else {
            e["time"] = nullptr;
        }
        list.push_back(std::move(e));
    }
    nlohmann::json j = {{"format", 1}, {"chapters", std::move(list)}};
    // Titles come from the book: a byte that is no UTF-8 is replaced, never a failure.
    return j.dump(1, '\t', false, nlohmann::json::error_handler_t::replace) + "\n";
}

void writeChapterList(const std::string& folder, const std::vector<Chapter>& chapters) {
    // A run killed while it wrote the list left its temporary copy.
    std::error_code ec;
    // Leftovers are gathered first and removed after the walk, because changing a folder while
    // iterating over it makes what the iterator sees unspecified. A leftover that cannot be
    // removed does not stop the write.
    std::vector<fs::path> gone;
    const std::string prefix = std::string(".") + kChapterListName + ".";
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0) gone.push_back(e.path());
    for (const auto& p : gone) fs::remove(p, ec);
    writeAtomically(chapterListPath(folder), chapterListJson(chapters));
}

double estimatedChapterSeconds(const Chapter& c, double chunkSeconds) {
    // Guards the division and an unknown audio length. Otherwise offset 500 of 2000 in 60 seconds
    // gives 0.25 × 60 = 15, and an offset past the end is held to the chunk's length.
    if (chunkSeconds <= 0 || c.chunkLength <= 0) return 0;
    const double share = static_cast<double>(c.offset) / static_cast<double>(c.chunkLength);
    return std::clamp(share, 0.0, 1.0) * chunkSeconds;
}

std::string recordChapterTimes(const std::string& bookFolder, int k, double chunkSeconds) {
    return recordChapterTimes(bookFolder, k, [chunkSeconds] { return chunkSeconds; });
}

std::string recordChapterTimes(const std::string& bookFolder, int k,
                               const std::function<double()>& chunkSeconds) {
    // A `heard` that never knows a time sends every missing one to the estimate.
    return recordChapterTimes(bookFolder, k, chunkSeconds,
                              [](const Chapter&) { return std::optional<double>(); });
}

std::string recordChapterTimes(const std::string& bookFolder, int k,
                               const std::function<double()>& chunkSeconds,
                               const std::function<std::optional<double>(const Chapter&)>& heard) {
    std::vector<Chapter> list = readChapterList(bookFolder);
    bool missing = false;
    // Looked up before `chunkSeconds` is called, as that may mean reading an MP3; with nothing
    // missing the file is not rewritten either.
    for (const Chapter& c : list) missing = missing || (c.chunk == k && !c.seconds);
    if (!missing) return {};
    const double seconds = chunkSeconds();
    for (Chapter& c : list) {
        if (c.chunk != k || c.seconds) continue;
        if (auto at = heard(c)) {
            // A heard time is capped at the audio's length, 61.2 in 60 seconds becoming 60; when
            // the length is unknown it is kept as it is. With neither a heard time nor a length
            // the chapter stays untimed, and a later call tries again.
            c.seconds = seconds > 0 ? std::min(*at, seconds) : *at;
            c.timeSource = kTimeFromSpeech;
        } else if (seconds > 0) {
            c.seconds = estimatedChapterSeconds(c, seconds);
            c.timeSource = kTimeEstimated;
        }
    }
    // Only a failed write becomes a warning; what `chunkSeconds` or `heard` throws passes through
    // to the caller.
    try {
        writeChapterList(bookFolder, list);
    } catch (const std::exception& e) {
        return std::string("Время начала глав не записано: ") + e.what();
    }
    return {};
}

ChunkChapters chaptersOfChunk(const std::vector<Chapter>& chapters, int k) {
    ChunkChapters r;
    for (const Chapter& c : chapters) {
        // The last earlier chapter wins, which is why the list must be in the book's order. With
        // chapters in chunks 1, 3 and 3, chunk 2 only continues the first; chunk 3 has two
        // beginning and also the first as `continued`, so callers look at `beginning` first.
        if (c.chunk < k) r.continued = c;
        if (c.chunk == k) r.beginning.push_back(c);
    }
    return r;
}

std::string headingMarksPathFor(const std::string& textPath) {
    return withoutExtension(textPath) + ".headings.json";
}

void writeHeadingMarks(const std::string& textPath, const std::vector<HeadingMark>& marks,
                       std::uint64_t textBytes) {
    nlohmann::json list = nlohmann::json::array();
    for (const HeadingMark& m : marks)
        list.push_back({{"line", m.line}, {"level", m.level}, {"title", m.title}});
    nlohmann::json j = {{"format", 1}, {"text_bytes", textBytes}, {"headings", std::move(list)}};
    writeAtomically(headingMarksPathFor(textPath),
                    j.dump(1, '\t', false, nlohmann::json::error_handler_t::replace) + "\n");
}

void removeHeadingMarks(const std::string& textPath) {
    std::error_code ec;
    // The error code takes the place of an exception: having no marks to remove is the usual case.
    fs::remove(headingMarksPathFor(textPath), ec);
}

std::optional<std::vector<HeadingMark>> readHeadingMarks(const std::string& textPath) {
    auto j = readJson(headingMarksPathFor(textPath));
    if (!j) return std::nullopt;
    std::error_code ec;
    const auto size = fs::file_size(textPath, ec);
    // The size recorded by writeHeadingMarks ties the marks to their text, since line numbers mean
    // nothing in a changed one. A text that cannot be measured also gives nullopt, unlike an empty
    // vector, which says the text has no chapters.
    if (ec || number<std::uint64_t>(*j, "text_bytes", 0) != size) return std::nullopt;
    auto it = j->find("headings");
    if (it == j->end() || !it->is_array()) return std::nullopt;
    std::vector<HeadingMark> marks;
    for (const auto& e : *it) {
        // contains() has to come first: operator[] on a const object needs the key to exist. A
        // negative or fractional line number drops the mark.
        if (!e.is_object() || !e.contains("line") || !e["line"].is_number_unsigned()) continue;
        HeadingMark m;
        m.line = e["line"].get<std::size_t>();
        m.level = number(e, "level", 1);
        m.title = string(e, "title");
        if (!m.title.empty()) marks.push_back(std::move(m));
    }
    return marks;
}

}  // namespace vocarta::tagging
