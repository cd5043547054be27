#include "tagging/book_tags.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "tagging/replacement_file.h"
#include "tagging/text_book_names.h"
#include "text/cp1251.h"
#include "text/error.h"
#include "text/file_name.h"
#include "text/system_error.h"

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

std::string capped(const std::string& s) {
    return std::string(text::utf8PrefixCharacters(s, kMaxTitleCharacters));
}

// ISO 639-1 codes of the e-book formats, as ID3's three-letter ones.
std::string iso639_2(std::string code) {
    for (char& c : code)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (const std::size_t cut = code.find_first_of("-_"); cut != std::string::npos)
        code.resize(cut);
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

// An e-book imported by hand lies beside the book as «<title>.txt»; the run knows that book
// only on the run that prepared it, so its metadata and cover are then copied into the book
// folder.
fs::path metadataBesideBook(const std::string& bookPath, const std::string& title) {
    if (bookPath.empty()) return {};
    return fs::path(bookPath).parent_path() / metadataName(title);
}

// Only the picture kinds players show; anything else is no cover.
bool isImageFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    char head[8] = {};
    in.read(head, sizeof head);
    const std::string h(head, static_cast<std::size_t>(in.gcount()));
    return h.rfind("\xFF\xD8\xFF", 0) == 0 || h.rfind("\x89PNG\r\n\x1A\n", 0) == 0 ||
           h.rfind("GIF8", 0) == 0;
}

bool copyInto(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::path temp = to.parent_path() / text::temporaryFileName(to.filename().string(), ".new");
    fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(temp, to, ec);
    if (ec) fs::remove(temp, ec);
    return !ec;
}

// Keeps the book's metadata in its folder under the import's names.
void keepInBookFolder(const fs::path& metadata, const fs::path& bookFolder,
                      const std::string& title, const BookTags& t) {
    std::ifstream in(metadata, std::ios::binary);
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return;
    std::error_code ec;
    if (!t.coverPath.empty()) {
        fs::path cover =
            bookFolder /
            text::fittedFileName(title, ".cover" + fs::path(t.coverPath).extension().string());
        if (fs::equivalent(cover, t.coverPath, ec) || copyInto(t.coverPath, cover))
            j["cover"] = cover.filename().string();
        else
            j["cover"] = nullptr;
    }
    // What the tags and the playlist would not take is not kept either.
    if (auto it = j.find("title"); it != j.end() && it->is_string()) *it = capped(*it);
    if (auto it = j.find("author"); it != j.end() && it->is_string()) *it = capped(*it);
    if (auto it = j.find("authors"); it != j.end() && it->is_array())
        for (auto& a : *it)
            if (a.is_string()) a = capped(a);
    fs::path out = bookFolder / metadataName(title);
    if (fs::equivalent(out, metadata, ec)) return;
    replaceFileContents(out.string(), j.dump(2) + "\n");
}

}  // namespace

std::string metadataName(const std::string& title) {
    return text::fittedFileName(title, ".meta.json");
}

void rememberBookNames(const std::string& bookFolder, const std::string& folderTitle,
                       const std::string& title, const std::vector<std::string>& authors) {
    const fs::path path = fs::path(bookFolder) / metadataName(folderTitle);
    nlohmann::json j = nlohmann::json::object();
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        std::ifstream in(path, std::ios::binary);
        nlohmann::json old = nlohmann::json::parse(in, nullptr, false);
        if (!old.is_discarded() && old.is_object()) j = old;
    }
    if (!j.contains("format")) j["format"] = 1;
    if (!title.empty()) j["title"] = capped(title);
    if (!authors.empty()) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& a : authors)
            if (!a.empty()) list.push_back(capped(a));
        j["authors"] = list;
        j.erase("author");
    }
    if (int why = replaceFileContents(path.string(), j.dump(2) + "\n"); why != 0)
        throw Error("Описание книги «" + path.string() + "» не записано: " + systemErrorText(why));
}

bool readBookMetadata(const std::string& path, BookTags& t) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    if (std::string title = stringField(j, "title"); !title.empty() && text::isValidUtf8(title))
        t.title = capped(title);
    std::vector<std::string> authors;
    if (auto it = j.find("authors"); it != j.end() && it->is_array()) {
        for (const auto& a : *it)
            if (a.is_string() && !a.get<std::string>().empty()) authors.push_back(a);
    } else if (std::string a = stringField(j, "author"); !a.empty()) {
        authors.push_back(a);
    }
    for (auto& a : authors) a = text::isValidUtf8(a) ? capped(a) : std::string();
    std::erase(authors, std::string());
    if (!authors.empty()) t.authors = authors;
    std::string year = stringField(j, "year");
    if (year.empty()) year = stringField(j, "date");
    if (year.size() > 4) year.resize(4);  // "1885-03-01" is a date; ID3 takes the year
    if (year.size() == 4 && year.find_first_not_of("0123456789") == std::string::npos)
        t.year = year;
    if (std::string lang = iso639_2(stringField(j, "language")); !lang.empty()) t.language = lang;
    // A name only: a metadata file cannot point the tags at any other file on the disk.
    if (std::string cover = stringField(j, "cover");
        !cover.empty() && fs::path(cover).filename() == cover && cover != "..") {
        fs::path c = fs::path(path).parent_path() / cover;
        if (fs::is_regular_file(c, ec) && isImageFile(c)) t.coverPath = c.string();
    }
    return true;
}

BookTags loadBookTags(const std::string& bookFolder, const std::string& title,
                      const std::string& bookPath) {
    BookTags t;
    t.title = capped(title);
    fs::path folder(bookFolder);
    try {
        const fs::path beside = metadataBesideBook(bookPath, title);
        BookTags found = t;
        if (!beside.empty() && readBookMetadata(beside.string(), found)) {
            keepInBookFolder(beside, folder, title, found);
            t = found;
        } else if (const std::string kept = (folder / metadataName(title)).string();
                   !readBookMetadata(kept, t) && !bookPath.empty()) {
            // A plain text has no metadata: what its first lines clearly say is kept in the
            // book folder, where continue and tag find it without the book.
            if (auto names = namesFromFirstLines(bookPath)) {
                t.title = capped(names->title);
                t.authors = {capped(names->author)};
                rememberBookNames(bookFolder, title, t.title, t.authors);
            }
        }
        // A cover put into the folder by hand counts too.
        for (const char* name : {"cover.jpg", "cover.jpeg", "cover.png", "folder.jpg"}) {
            std::error_code ec;
            if (!t.coverPath.empty()) break;
            if (fs::is_regular_file(folder / name, ec) && isImageFile(folder / name))
                t.coverPath = (folder / name).string();
        }
    } catch (const std::exception&) {
        // Metadata that cannot be read or kept only means fewer tags.
    }
    t.chapters = readChapterList(bookFolder);
    return t;
}

}  // namespace vocarta::tagging
