/*
 * Reads an EPUB archive into the book's text, its notes and its metadata. readEpub follows the
 * chain the format prescribes: the container file names the package (OPF), the package's manifest
 * maps ids to files, and its spine gives the reading order. Each spine document is parsed, walked
 * by walkHtml into a part of its own, and then dropped, split or appended to the text or the
 * notes. A broken container, package or spine ends the import with an Error, while a missing or
 * unreadable chapter only adds a warning. The helpers at the top resolve paths, search child
 * elements and refuse encrypted books.
 */
#include <map>
#include <vector>

#include "import/markup.h"
#include "import/zip_archive.h"
#include "text/cp1251.h"
#include "text/error.h"

namespace vocarta::import::detail {

namespace {

struct Item {
    std::string href;  // path inside the archive
    std::string mediaType;
    // A space-separated list, searched by whole words with hasWord.
    std::string properties;
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // The value -1 lets resolve tell a real escape from a stray percent sign.
    return -1;
}

// `href` (percent-encoded, relative to `base`, maybe with a fragment) as an archive path.
std::string resolve(const std::string& base, std::string href) {
    // The fragment is cut before decoding, so a "#" that the file name holds as %23 survives.
    if (auto hash = href.find('#'); hash != std::string::npos) href.erase(hash);
    std::string decoded;
    for (std::size_t k = 0; k < href.size(); ++k) {
        // Both characters after "%" must exist and be hex digits, otherwise the "%" is copied as
        // it stands: "a%20b" becomes "a b", but "100%" stays "100%".
        if (href[k] == '%' && k + 2 < href.size() && hexValue(href[k + 1]) >= 0 &&
            hexValue(href[k + 2]) >= 0) {
            decoded += static_cast<char>(hexValue(href[k + 1]) * 16 + hexValue(href[k + 2]));
            k += 2;
        } else {
            decoded += href[k];
        }
    }
    std::vector<std::string> parts;
    // A leading slash means the root of the archive, so `base` is left out. An empty reference
    // stays empty instead of turning into the path of the base folder.
    const std::string full = decoded.empty()     ? std::string()
                             : decoded[0] == '/' ? decoded.substr(1)
                                                 : base + decoded;
    std::size_t start = 0;
    // The path is rebuilt part by part, because archive entries are looked up by their plain
    // names. With base "OEBPS/" and href "../img/./a.png" the parts are OEBPS, then none, then img
    // and a.png, which gives "img/a.png". The last part has no slash after it; setting `slash` to
    // the size makes the next `start` exceed the size and ends the loop.
    while (start <= full.size()) {
        std::size_t slash = full.find('/', start);
        if (slash == std::string::npos) slash = full.size();
        std::string part = full.substr(start, slash - start);
        if (part == "..") {
            // A ".." with nothing left to remove is dropped, so the result holds no ".." parts.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

const xmlNode* child(const xmlNode* n, std::string_view name) {
    // A null `n` gives null, so calls can be nested without checking each level.
    for (const xmlNode* c = n ? n->children : nullptr; c; c = c->next)
        if (localName(c) == name) return c;
    return nullptr;
}

bool hasWord(const std::string& list, std::string_view word) {
    std::size_t k = 0;
    while (k < list.size()) {
        std::size_t e = list.find(' ', k);
        if (e == std::string::npos) e = list.size();
        // Whole words are compared: "nav" is found in "nav scripted" but not in "navigation".
        if (std::string_view(list).substr(k, e - k) == word) return true;
        k = e + 1;
    }
    return false;
}

// Encrypted content (DRM) is refused; obfuscated fonts alone are not DRM.
void checkEncryption(ZipArchive& zip, const std::string& name) {
    auto enc = zip.read("META-INF/encryption.xml");
    // An archive without this file declares nothing as encrypted.
    if (!enc) return;
    const std::string drm = "Книга EPUB «" + name +
                            "» зашифрована (защита DRM): её текст прочесть нельзя; "
                            "нужна копия без защиты";
    ParsedXml xml = parseXml(*enc, "encryption.xml");
    requireWhole(xml, name + ":META-INF/encryption.xml");
    const xmlNode* root = xml.doc ? xmlDocGetRootElement(xml.doc.get()) : nullptr;
    // A list of encrypted files that yields no root element is treated like protected content,
    // since what it covers cannot be told.
    if (!root) throw Error(drm);
    for (const xmlNode* d = root->children; d; d = d->next) {
        if (localName(d) != "EncryptedData") continue;
        const std::string algorithm = attribute(child(d, "EncryptionMethod"), "Algorithm");
        const bool fontObfuscation = algorithm == "http://www.idpf.org/2008/embedding" ||
                                     algorithm == "http://ns.adobe.com/pdf/enc#RC";
        // One entry with an algorithm other than the two for fonts is enough to refuse the whole
        // book.
        if (!fontObfuscation) throw Error(drm);
    }
}

}  // namespace

bool isNotesHeading(const std::string& cp1251) {
    // Case, trailing dots and trailing spaces are ignored, then the whole heading must match:
    // «ПРИМЕЧАНИЯ.» counts, «Примечания автора» does not, so an ordinary chapter that merely
    // starts with such a word stays in the text.
    std::string h = text::foldCase(cp1251);
    while (!h.empty() && (h.back() == '.' || h.back() == ' ')) h.pop_back();
    for (const char* n : {"примечания", "сноски", "комментарии", "notes", "footnotes", "endnotes"})
        if (h == text::cp(n)) return true;
    return false;
}

namespace {

// «Annotation», «Аннотация», «Cover», «Обложка».
bool isFrontMatterHeading(const std::string& cp1251) {
    // The heading is normalised as in isNotesHeading, and again only a full match counts.
    std::string h = text::foldCase(cp1251);
    while (!h.empty() && (h.back() == '.' || h.back() == ' ')) h.pop_back();
    for (const char* n : {"annotation", "аннотация", "cover", "обложка"})
        if (h == text::cp(n)) return true;
    return false;
}

// The <title> in the document's <head>, cp1251; empty when it has none.
std::string documentTitle(const xmlDoc* doc) {
    // The cast is needed because the libxml2 function may take a non-const document; nothing is
    // modified here.
    const xmlNode* root = doc ? xmlDocGetRootElement(const_cast<xmlDoc*>(doc)) : nullptr;
    for (const xmlNode* h = root ? root->children : nullptr; h; h = h->next) {
        if (localName(h) != "head") continue;
        for (const xmlNode* t = h->children; t; t = t->next)
            if (localName(t) == "title") return mapToCp1251(plainText(t), true, nullptr);
    }
    return {};
}

}  // namespace

void readEpub(const std::string& path, BookText& out, BookText& notes, ImportedBook& book) {
    const std::string name = path;
    ZipArchive zip(path);
    // Encryption is checked before anything else is read, so a protected book is reported as such
    // and not as a damaged one.
    checkEncryption(zip, name);
    auto container = zip.read("META-INF/container.xml");
    if (!container)
        throw Error("Архив «" + name + "» — не книга EPUB: в нём нет META-INF/container.xml");
    ParsedXml cx = parseXml(*container, "container.xml");
    requireWhole(cx, name + ":META-INF/container.xml");
    std::string opfPath;
    // The first rootfile with a usable path wins: the loop stops once `opfPath` is filled. The
    // path counts from the root of the archive, hence the empty base.
    if (const xmlNode* root = cx.doc ? xmlDocGetRootElement(cx.doc.get()) : nullptr)
        if (const xmlNode* rootfiles = child(root, "rootfiles"))
            for (const xmlNode* r = rootfiles->children; r && opfPath.empty(); r = r->next)
                if (localName(r) == "rootfile") opfPath = resolve("", attribute(r, "full-path"));
    auto opf = opfPath.empty() ? std::nullopt : zip.read(opfPath);
    if (!opf) throw Error("Книга EPUB «" + name + "» повреждена: не найдено её описание (OPF)");
    // The base keeps its final slash because resolve simply joins it to the reference:
    // "OEBPS/content.opf" gives "OEBPS/", and a package at the root gives an empty base.
    const std::string base = opfPath.find('/') == std::string::npos
                                 ? std::string()
                                 : opfPath.substr(0, opfPath.rfind('/') + 1);
    ParsedXml px = parseXml(*opf, opfPath);
    requireWhole(px, name + ":" + opfPath);
    const xmlNode* package = px.doc ? xmlDocGetRootElement(px.doc.get()) : nullptr;
    if (!package || localName(package) != "package")
        throw Error("Книга EPUB «" + name + "» повреждена: её описание (OPF) не читается");

    // Paths are resolved while the map is filled, so later code can pass `href` straight to the
    // archive. The cover and the spine keep pointers to these items; std::map leaves them valid as
    // long as the items are not erased.
    std::map<std::string, Item> manifest;
    for (const xmlNode* i = child(package, "manifest") ? child(package, "manifest")->children
                                                       : nullptr;
         i; i = i->next)
        if (localName(i) == "item")
            manifest[attribute(i, "id")] = {resolve(base, attribute(i, "href")),
                                            attribute(i, "media-type"), attribute(i, "properties")};

    // Metadata.
    BookMetadata& m = book.metadata;
    std::string coverId;
    std::map<std::string, std::string> refines;  // EPUB 3 collection position, by id
    if (const xmlNode* meta = child(package, "metadata")) {
        for (const xmlNode* c = meta->children; c; c = c->next) {
            const auto n = localName(c);
            // The first non-empty title is kept, and language, year and description follow the
            // same pattern; authors are collected in file order.
            if (n == "title" && m.title.empty()) {
                m.title = plainText(c);
            } else if (n == "creator") {
                const std::string role = attribute(c, "role");
                // Creators with another role, such as a translator or an illustrator, are not
                // listed as authors.
                if ((role.empty() || role == "aut") && !plainText(c).empty())
                    m.authors.push_back(plainText(c));
            } else if (n == "language" && m.language.empty()) {
                m.language = plainText(c);
            } else if (n == "date" && !m.year) {
                m.year = yearIn(plainText(c));
            } else if (n == "description" && m.annotation.empty()) {
                std::string d = plainText(c);
                // Often HTML itself, escaped inside the OPF.
                if (d.find('<') != std::string::npos)
                    if (ParsedXml html = parseHtml(d, "description", "UTF-8"); html.doc)
                        d = plainText(xmlDocGetRootElement(html.doc.get()));
                m.annotation = d;
            } else if (n == "meta") {
                const std::string metaName = attribute(c, "name");
                const std::string content = attribute(c, "content");
                const std::string property = attribute(c, "property");
                if (metaName == "cover") coverId = content;
                if (metaName == "calibre:series") m.series = content;
                // std::stoi throws when the text holds no number, so the first character must be a
                // digit. It stops at the decimal point: "2.5" gives 2.
                if (metaName == "calibre:series_index" && !content.empty() && content[0] >= '0' &&
                    content[0] <= '9' && content.size() < 12)
                    m.seriesNumber = std::stoi(content);
                if (property == "belongs-to-collection" && m.series.empty()) {
                    m.series = plainText(c);
                    // The entry starts as "series" under the id written the way `refines` refers
                    // to it. For id "c1" the key is "#c1", and a group-position of 2 that refines
                    // it turns the value into "series|2".
                    refines["#" + attribute(c, "id")] = "series";
                }
                if (property == "group-position")
                    refines[attribute(c, "refines")] += "|" + plainText(c);
            }
        }
        for (const auto& [id, value] : refines) {
            // Positions that refine something other than the chosen collection have no "series" in
            // front, so they are passed over; substr(7) then cuts off "series|".
            if (value.rfind("series|", 0) != 0) continue;
            const std::string pos = value.substr(7);
            if (!pos.empty() && pos[0] >= '0' && pos[0] <= '9' && pos.size() < 12)
                m.seriesNumber = std::stoi(pos);
        }
    }
    // The cover: EPUB 3's cover-image property, or EPUB 2's <meta name="cover">.
    const Item* cover = nullptr;
    // The cover-image property is tried first, and the id from the "cover" meta is used only when
    // no item has it.
    for (const auto& [id, item] : manifest)
        if (hasWord(item.properties, "cover-image")) cover = &item;
    if (!cover && !coverId.empty() && manifest.count(coverId)) cover = &manifest[coverId];
    // A cover whose type has no known image extension, or whose file is absent, is left out and
    // the import goes on.
    if (cover && !imageExtension(cover->mediaType).empty())
        if (auto bytes = zip.read(cover->href))
            takeCover(std::move(*bytes), cover->mediaType, book);

    // The spine, in order.
    const xmlNode* spine = child(package, "spine");
    std::vector<const Item*> documents;
    for (const xmlNode* r = spine ? spine->children : nullptr; r; r = r->next) {
        // Documents marked linear="no" lie outside the main reading order and are not read.
        if (localName(r) != "itemref" || attribute(r, "linear") == "no") continue;
        auto it = manifest.find(attribute(r, "idref"));
        // An idref without a manifest entry is passed over, and the navigation document is a table
        // of contents, not text to speak.
        if (it == manifest.end() || hasWord(it->second.properties, "nav")) continue;
        const std::string& type = it->second.mediaType;
        if (type != "application/xhtml+xml" && type != "text/html" && type != "application/xml")
            continue;
        documents.push_back(&it->second);
    }
    if (documents.empty())
        throw Error("Книга EPUB «" + name + "» повреждена: в ней нет списка глав (spine)");

    // Once set, this stays set: the spine documents that follow go to the notes as well.
    bool inNotes = false;
    for (const Item* d : documents) {
        auto bytes = zip.read(d->href);
        if (!bytes) {
            book.warnings.push_back("В книге EPUB нет файла «" + d->href + "», он пропущен");
            continue;
        }
        const std::string where = name + ":" + d->href;
        ParsedXml x = parseXml(*bytes, d->href);
        // Entities past the limit are refused, not read again as HTML, which drops them.
        if (x.entitiesTooLarge) requireWhole(x, where);
        // Strict XML is tried first; a chapter with broken markup is read again from the same
        // bytes by the HTML parser. `x` is moved from in the first case, so only `html` may be
        // used below.
        ParsedXml html = x.wellFormed ? std::move(x) : parseHtml(*bytes, d->href, nullptr);
        if (!html.doc) {
            book.warnings.push_back("Файл «" + d->href + "» книги EPUB не читается, он пропущен");
            continue;
        }
        requireWhole(html, where);
        // The chapter is gathered apart from `out`, so it can still be dropped or split as a
        // whole. Notes marked in its own markup go to `notes` directly during the walk.
        BookText part;
        walkHtml(html.doc.get(), part, &notes);
        // Before the text, a publisher's blurb or the cover's page under a heading of its
        // own («Annotation», «Cover») is not the book's: its metadata keep the blurb.
        if (out.textLines() == 0 && !part.headingLines().empty() &&
            isFrontMatterHeading(part.lines()[part.headingLines().front()]))
            continue;
        // A document of notes that says so only in its title.
        if (!inNotes && isNotesHeading(documentTitle(html.doc.get()))) inNotes = true;
        if (!inNotes) {
            // The notes begin at a heading that says so, often the last line of the text's
            // last document (a bare «notes» marker) or the first of a document of its own.
            for (std::size_t h : part.headingLines()) {
                // The first notes heading divides the chapter: the lines before it go to the text,
                // and the heading with the rest becomes `part`, which is appended to the notes
                // below.
                if (!isNotesHeading(part.lines()[h])) continue;
                BookText tail = part.splitAt(h);
                out.append(std::move(part));
                part = std::move(tail);
                inNotes = true;
                // The loop has to end here, because `part`, whose headings it runs over, has just
                // been replaced.
                break;
            }
        }
        (inNotes ? notes : out).append(std::move(part));
    }
}

}  // namespace vocarta::import::detail
