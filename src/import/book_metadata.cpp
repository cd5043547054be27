/*
 * Names the files kept beside an imported text and converts BookMetadata to JSON and back. Both
 * paths are derived from the text's path, so writer and reader find the same files without storing
 * a location. Writing uses null for an absent number or cover; reading is lenient about single
 * fields but throws for a file that is not JSON.
 */
#include "import/book_metadata.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "text/error.h"

namespace vocarta::import {

namespace fs = std::filesystem;

namespace {
std::string withoutExtension(const std::string& textPath) {
    // stem() drops the last extension only: "DIR/a.b.txt" gives "DIR/a.b".
    fs::path p(textPath);
    return (p.parent_path() / p.stem()).string();
}
}  // namespace

std::string metadataPathFor(const std::string& textPath) {
    return withoutExtension(textPath) + ".meta.json";
}

std::string coverPathFor(const std::string& textPath, const std::string& extension) {
    return withoutExtension(textPath) + ".cover." + extension;
}

std::string metadataJson(const BookMetadata& m) {
    // ordered_json keeps the fields in the order they are added here; the plain json type would
    // sort them by name.
    nlohmann::ordered_json j;
    j["format"] = 1;
    j["source"] = m.source;
    j["title"] = m.title;
    j["authors"] = m.authors;
    j["series"] = m.series;
    j["series_number"] = m.seriesNumber ? nlohmann::ordered_json(*m.seriesNumber) : nullptr;
    j["year"] = m.year ? nlohmann::ordered_json(*m.year) : nullptr;
    j["language"] = m.language;
    j["annotation"] = m.annotation;
    j["cover"] =
        m.coverFile.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(m.coverFile);
    // Invalid UTF-8 cannot reach here from the parsers, but a JSON writer must not throw.
    return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<BookMetadata> readBookMetadata(const std::string& textPath) {
    const std::string path = metadataPathFor(textPath);
    std::error_code ec;
    if (!fs::exists(path, ec)) return std::nullopt;
    // The cap is tested before the file is loaded. A failed file_size returns a huge value and is
    // refused here too.
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > 16 * 1024 * 1024)
        throw Error("«" + path + "» — не файл сведений о книге");
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    if (!in) throw Error("Не удалось прочитать файл сведений о книге «" + path + "»");
    try {
        const auto j = nlohmann::json::parse(ss.str());
        BookMetadata m;
        // A field that is absent or of another type reads as empty instead of failing the whole
        // file; num treats numbers likewise, so "1871" in quotes gives no year.
        auto str = [&](const char* key) {
            return j.contains(key) && j[key].is_string() ? j[key].get<std::string>()
                                                         : std::string();
        };
        auto num = [&](const char* key) -> std::optional<int> {
            if (j.contains(key) && j[key].is_number_integer()) return j[key].get<int>();
            return std::nullopt;
        };
        m.source = str("source");
        m.title = str("title");
        if (j.contains("authors") && j["authors"].is_array())
            for (const auto& a : j["authors"])
                if (a.is_string()) m.authors.push_back(a.get<std::string>());
        m.series = str("series");
        m.seriesNumber = num("series_number");
        m.year = num("year");
        m.language = str("language");
        m.annotation = str("annotation");
        // Accepts a bare name and turns it into a full path; one with a slash is ignored.
        // metadataJson expects the bare name, so a result of this function should not be passed to
        // it unchanged.
        if (std::string cover = str("cover");
            !cover.empty() && cover.find('/') == std::string::npos)
            m.coverFile = (fs::path(path).parent_path() / cover).string();
        return m;
    } catch (const nlohmann::json::exception&) {
        throw Error("Файл сведений о книге «" + path + "» повреждён");
    }
}

}  // namespace vocarta::import
