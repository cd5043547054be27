#include "tagging/book_tags.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "text/cp1251.h"

namespace fs = std::filesystem;

namespace vocarta::tagging {
namespace {

std::string stringField(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    return {};
}

// ISO 639-1 codes of the e-book formats, as ID3's three-letter ones.
std::string iso639_2(std::string code) {
    for (char& c : code)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    code = code.substr(0, code.find_first_of("-_"));
    static const std::pair<const char*, const char*> table[] = {
        {"ru", "rus"}, {"uk", "ukr"}, {"be", "bel"}, {"en", "eng"},
        {"de", "deu"}, {"fr", "fra"}, {"bg", "bul"}, {"sr", "srp"},
    };
    for (auto& [two, three] : table)
        if (code == two) return three;
    if (code.size() == 3 && code.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == code.npos)
        return code;
    return {};
}

// --- Where the import puts an e-book's metadata -------------------------------------------
// The import writes the book text as «<title>.txt» with «<title>.json» beside it (the cover
// file is named inside it). A run knows the book it was prepared from only on the run that
// prepared it; so the metadata and the cover are then copied into the book folder.
std::vector<fs::path> metadataBesideBook(const std::string& bookPath, const fs::path& title) {
    if (bookPath.empty()) return {};
    fs::path dir = fs::path(bookPath).parent_path();
    return {dir / (title.string() + ".json"), dir / (title.string() + ".metadata.json")};
}
// -------------------------------------------------------------------------------------------

bool copyInto(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::path temp = to.parent_path() / ("." + to.filename().string() + ".new");
    fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(temp, to, ec);
    if (ec) fs::remove(temp, ec);
    return !ec;
}

// Keeps the book's metadata in its folder: the file as read, the cover beside it named
// «cover.<ext>» (players show that file for the folder too).
void keepInBookFolder(const fs::path& metadata, const fs::path& bookFolder, const BookTags& t) {
    std::ifstream in(metadata, std::ios::binary);
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return;
    if (!t.coverPath.empty()) {
        fs::path cover = bookFolder / ("cover" + fs::path(t.coverPath).extension().string());
        std::error_code ec;
        if (fs::equivalent(cover, t.coverPath, ec) || copyInto(t.coverPath, cover))
            j["cover"] = cover.filename().string();
        else
            j.erase("cover");
    }
    fs::path out = bookFolder / kBookMetadataName;
    fs::path temp = bookFolder / (std::string(".") + kBookMetadataName + ".new");
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f << j.dump(2) << "\n";
        if (!f) {
            std::error_code ec;
            fs::remove(temp, ec);
            return;
        }
    }
    std::error_code ec;
    fs::rename(temp, out, ec);
    if (ec) fs::remove(temp, ec);
}

}  // namespace

bool readBookMetadata(const std::string& path, BookTags& t) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    if (std::string title = stringField(j, "title"); !title.empty() && text::isValidUtf8(title))
        t.title = title;
    std::vector<std::string> authors;
    if (auto it = j.find("authors"); it != j.end() && it->is_array()) {
        for (const auto& a : *it)
            if (a.is_string() && !a.get<std::string>().empty()) authors.push_back(a);
    } else if (std::string a = stringField(j, "author"); !a.empty()) {
        authors.push_back(a);
    }
    for (auto& a : authors)
        if (!text::isValidUtf8(a)) a.clear();
    std::erase(authors, std::string());
    if (!authors.empty()) t.authors = authors;
    std::string year = stringField(j, "year");
    if (year.empty()) year = stringField(j, "date");
    year = year.substr(0, 4);  // "1885-03-01" is a date; ID3 takes the year
    if (year.size() == 4 && year.find_first_not_of("0123456789") == std::string::npos)
        t.year = year;
    if (std::string lang = iso639_2(stringField(j, "language")); !lang.empty()) t.language = lang;
    if (std::string cover = stringField(j, "cover"); !cover.empty()) {
        fs::path c(cover);
        if (c.is_relative()) c = fs::path(path).parent_path() / c;
        if (fs::is_regular_file(c, ec)) t.coverPath = c.string();
    }
    return true;
}

BookTags loadBookTags(const std::string& bookFolder, const std::string& title,
                      const std::string& bookPath) {
    BookTags t;
    t.title = title;
    fs::path folder(bookFolder);
    try {
        for (const fs::path& m : metadataBesideBook(bookPath, t.title)) {
            BookTags found = t;
            if (!readBookMetadata(m.string(), found)) continue;
            keepInBookFolder(m, folder, found);
            return found;
        }
        readBookMetadata((folder / kBookMetadataName).string(), t);
        // A cover put into the folder by hand counts too.
        for (const char* name : {"cover.jpg", "cover.jpeg", "cover.png", "folder.jpg"}) {
            std::error_code ec;
            if (!t.coverPath.empty()) break;
            if (fs::is_regular_file(folder / name, ec)) t.coverPath = (folder / name).string();
        }
    } catch (const std::exception&) {
        // Metadata that cannot be read or kept only means fewer tags.
    }
    return t;
}

}  // namespace vocarta::tagging
