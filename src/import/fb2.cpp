/*
 * Reads a FictionBook (FB2) file into text, notes and metadata. readFb2 first makes sure the file
 * is complete, then takes the description and the cover, collects the ids found in the notes
 * bodies, and finally lets a single Fb2Walker go through the bodies in file order. The ids have to
 * be complete before the walk, since the walker uses them to leave note references out of the
 * spoken text. Bodies named as notes are written to `notes`, the others to `out`.
 */
#include <set>

#include "import/markup.h"
#include "text/error.h"

namespace vocarta::import::detail {

namespace {

bool isNotesBody(const xmlNode* body) {
    const std::string name = attribute(body, "name");
    return name == "notes" || name == "comments" || name == "footnotes";
}

std::string decodeBase64(std::string_view s) {
    // Both the standard alphabet ("+", "/") and the URL one ("-", "_") are accepted.
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+' || c == '-') return 62;
        if (c == '/' || c == '_') return 63;
        return -1;
    };
    std::string out;
    out.reserve(s.size() / 4 * 3);
    // `acc` gathers six bits per character and `bits` counts those not yet written. For "TWFu" the
    // values 19 and 22 make 12 bits, of which the top 8 give 77, "M", and 4 remain; the next two
    // characters give "a" and "n". Old bits shifted out of the unsigned `acc` do no harm, as only
    // the lowest ones are still needed.
    unsigned acc = 0;
    int bits = 0;
    for (char c : s) {
        const int v = value(c);
        if (v < 0) continue;  // line breaks, padding
        acc = (acc << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    // Fewer than eight bits left at the end are the filler of the last group and are dropped.
    return out;
}

// Walks the bodies of a FictionBook into lines.
class Fb2Walker {
  public:
    // The set is held by reference and must outlive the walker; the output is held by pointer so
    // that setOut can switch it between bodies.
    Fb2Walker(BookText& out, const std::set<std::string>& noteIds) : m_out(&out), m_ids(noteIds) {}
    void setOut(BookText& out) { m_out = &out; }

    void body(const xmlNode* b) { container(b); }

  private:
    // A note reference: marked as one, a link into the notes, or a link inside the book
    // that shows only a note mark ("*", "[1]"), whether or not its target exists.
    bool isNoteRef(const xmlNode* a) const {
        if (attribute(a, "type") == "note") return true;
        const std::string href = attribute(a, "href");
        // A bare "#" names no target, and an address without "#" leads out of the book; such links
        // stay in the text unless they are marked as notes.
        if (href.size() < 2 || href[0] != '#') return false;
        return m_ids.count(href.substr(1)) || looksLikeNoteMark(a);
    }

    void inlineText(const xmlNode* n, std::string& s) const {
        // Returning false keeps the walk out of an element. Note references and images are skipped
        // with all they contain, while other inline markup such as emphasis is entered and its
        // text joined to the same string.
        forEachNode(
            n,
            [&](const xmlNode* c) {
                if (appendText(c, s) || c->type != XML_ELEMENT_NODE) return false;
                const auto name = localName(c);
                return !(name == "a" && isNoteRef(c)) && name != "image";
            },
            [](const xmlNode*) {});
    }
    std::string inlineText(const xmlNode* n) const {
        std::string s;
        inlineText(n, s);
        return s;
    }

    void title(const xmlNode* t) {
        m_out->emptyLine();
        std::vector<std::string> lines;
        // Each paragraph of the title stays a separate line, and they are passed on together as
        // one chapter title.
        for (const xmlNode* c = t->children; c; c = c->next)
            if (localName(c) == "p") lines.push_back(inlineText(c));
        // The body's title is the book's own (level 0); a section's is one level deeper
        // than the section around it.
        int level = 0;
        // The comparison adds 1 for each enclosing section: a title in a section that lies within
        // another section gets level 2.
        for (const xmlNode* up = t->parent; up; up = up->parent)
            level += localName(up) == "section";
        m_out->chapterTitle(lines, level);
        m_out->emptyLine();
    }

    static bool setsOff(std::string_view name) {
        // These blocks get an empty line before them in enter and one after them in container;
        // both places ask this function, so the two stay paired.
        return name == "epigraph" || name == "cite" || name == "poem" || name == "stanza";
    }

    // A body, section, epigraph, cite, poem or stanza: its children in order, sections in
    // sections as deep as they go (with a stack of its own, not the program's).
    void container(const xmlNode* n) {
        // enter decides whether the children are visited. The second callback runs when an element
        // that was entered ends, which is where the closing empty line belongs.
        forEachNode(
            n, [&](const xmlNode* c) { return enter(c); },
            [&](const xmlNode* c) {
                if (setsOff(localName(c))) m_out->emptyLine();
            });
    }

    // Writes what the element says; true for a container, whose children follow.
    bool enter(const xmlNode* c) {
        const auto name = localName(c);
        // Nodes without an element name, such as the white space between tags, are not text of
        // their own at this level.
        if (name.empty()) return false;
        if (name == "title") {
            // title reads its own paragraphs, so false is returned afterwards; entering the
            // element too would write them a second time.
            title(c);
        } else if (name == "p" || name == "v" || name == "text-author" || name == "date") {
            m_out->paragraph(inlineText(c));
        } else if (name == "subtitle") {
            m_out->emptyLine();
            m_out->heading(inlineText(c));
            m_out->emptyLine();
        } else if (name == "empty-line") {
            m_out->emptyLine();
        } else if (name == "section" || name == "annotation") {
            // A section writes nothing itself: its title, if it has one, brings the empty lines
            // around it.
            return true;
        } else if (setsOff(name)) {
            m_out->emptyLine();
            return true;
        } else if (name == "table") {
            for (const xmlNode* row = c->children; row; row = row->next)
                if (localName(row) == "tr") {
                    // A table row becomes one paragraph with a space after each cell, so that
                    // words of neighbouring cells do not run together: cells A and B give "A B ".
                    std::string line;
                    for (const xmlNode* cell = row->children; cell; cell = cell->next)
                        if (!localName(cell).empty()) line += inlineText(cell) + " ";
                    m_out->paragraph(line);
                }
        }
        // Anything else (images, elements FB2 does not define) says nothing to speak.
        return false;
    }

    BookText* m_out;
    const std::set<std::string>& m_ids;
};

void collectIds(const xmlNode* n, std::set<std::string>& ids) {
    // Ids are taken at every depth, so a link to a paragraph inside a note counts as a note
    // reference just as a link to the note's section does.
    forEachNode(
        n,
        [&](const xmlNode* c) {
            if (c->type != XML_ELEMENT_NODE) return false;
            if (std::string id = attribute(c, "id"); !id.empty()) ids.insert(id);
            return true;
        },
        [](const xmlNode*) {});
}

const xmlNode* child(const xmlNode* n, std::string_view name) {
    // Null is accepted and returned, which lets readDescription nest its calls through elements
    // that may be absent.
    for (const xmlNode* c = n ? n->children : nullptr; c; c = c->next)
        if (localName(c) == name) return c;
    return nullptr;
}

void readDescription(const xmlNode* root, ImportedBook& book) {
    const xmlNode* info = child(child(root, "description"), "title-info");
    if (!info) return;
    BookMetadata& m = book.metadata;
    for (const xmlNode* c = info->children; c; c = c->next) {
        const auto name = localName(c);
        if (name == "book-title") {
            m.title = plainText(c);
        } else if (name == "author") {
            std::string full;
            // The order of this list sets the order of the name, whatever the order in the file;
            // empty parts leave no double space. The nickname serves only when all three are
            // missing or empty.
            for (const char* part : {"first-name", "middle-name", "last-name"})
                if (const xmlNode* p = child(c, part); p && !plainText(p).empty())
                    full += (full.empty() ? "" : " ") + plainText(p);
            if (full.empty())
                if (const xmlNode* nick = child(c, "nickname")) full = plainText(nick);
            if (!full.empty()) m.authors.push_back(full);
        } else if (name == "sequence" && m.series.empty()) {
            // The first sequence with a name gives the series; later ones are ignored.
            m.series = attribute(c, "name");
            const std::string number = attribute(c, "number");
            // Only digits, and at most eight of them, reach std::stoi, so the largest value is
            // 99999999 and fits in an int.
            if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos &&
                number.size() < 9)
                m.seriesNumber = std::stoi(number);
        } else if (name == "date") {
            const std::string value = attribute(c, "value");
            // The `value` attribute is preferred to the element's text, which may be worded
            // freely.
            m.year = yearIn(value.empty() ? plainText(c) : value);
        } else if (name == "lang") {
            m.language = plainText(c);
        } else if (name == "annotation") {
            m.annotation = plainText(c);
        }
    }
    // The year of publication stands in only when the title information gave none.
    if (!m.year)
        if (const xmlNode* year = child(child(child(root, "description"), "publish-info"), "year"))
            m.year = yearIn(plainText(year));
    // The cover: the first image of <coverpage>, whose picture is a <binary> of the file.
    const xmlNode* cover = child(child(info, "coverpage"), "image");
    const std::string href = cover ? attribute(cover, "href") : std::string();
    // The picture must be inside the file: "#cover.jpg" leads to the binary with the id
    // "cover.jpg". This return and those in the loop end the whole function, so the reading of
    // other metadata has to stay above the cover.
    if (href.size() < 2 || href[0] != '#') return;
    for (const xmlNode* c = root->children; c; c = c->next) {
        if (localName(c) != "binary" || attribute(c, "id") != href.substr(1)) continue;
        const std::string type = attribute(c, "content-type");
        // The first binary with the right id decides: if its type is not a known image type, the
        // book has no cover.
        if (imageExtension(type).empty()) return;
        takeCover(decodeBase64(rawText(c)), type, book);
        return;
    }
}

// The last characters of the file, white space aside, close the root element: a file cut
// short (a broken download) does not, and the recovering parser would quietly read half a
// book.
bool endsWithRoot(std::string_view bytes) {
    std::size_t end = bytes.find_last_not_of(" \t\r\n");
    if (end == std::string_view::npos) return false;
    bytes = bytes.substr(0, end + 1);
    // The name is compared without "</", so a root closed with a namespace prefix, as in
    // "</fb:FictionBook>", is accepted too.
    constexpr std::string_view root = "FictionBook>";
    if (bytes.size() < root.size() || bytes.substr(bytes.size() - root.size()) != root)
        return false;
    return bytes.rfind("</", bytes.size() - root.size()) != std::string_view::npos;
}

}  // namespace

void readFb2(std::string_view bytes, const std::string& name, BookText& out, BookText& notes,
             ImportedBook& book) {
    // In UTF-16 each Latin letter takes two bytes, one of them zero, so endsWithRoot could not
    // match the closing tag. For such files the parser's `endedEarly` is what reveals a cut.
    const bool wide = bytes.find('\0') != std::string_view::npos;  // UTF-16 XML
    if (!wide && !endsWithRoot(bytes))
        throw Error("Файл FB2 «" + name +
                    "» обрезан или повреждён: он кончается, не закрыв книгу (</FictionBook>)");
    ParsedXml xml = parseXml(bytes, name);
    // A book is read to its end or not at all.
    if (xml.endedEarly) xml.stopped = true;
    // `stopped` is set for the sake of this check and has to be set before it.
    requireWhole(xml, name);
    const xmlNode* root = xml.doc ? xmlDocGetRootElement(xml.doc.get()) : nullptr;
    if (!root || localName(root) != "FictionBook")
        throw Error("Файл «" + name + "» — не книга FB2: в нём нет разметки FictionBook");
    // Markup errors in a file that was read to its end do not stop the import; the user gets a
    // warning with the line of one of them.
    if (!xml.wellFormed)
        book.warnings.push_back("В разметке FB2 есть ошибки (одна — в строке " +
                                std::to_string(xml.errorLine) +
                                "); текст прочитан с исправлениями, проверьте его");
    readDescription(root, book);

    // The notes bodies usually follow the main one, so their ids are gathered in a pass of their
    // own before any text is written.
    std::set<std::string> noteIds;
    for (const xmlNode* c = root->children; c; c = c->next)
        if (localName(c) == "body" && isNotesBody(c)) collectIds(c, noteIds);
    Fb2Walker walker(out, noteIds);
    bool anyBody = false;
    for (const xmlNode* c = root->children; c; c = c->next) {
        if (localName(c) != "body") continue;
        anyBody = true;
        // The output is set anew for each body, because the same walker would otherwise go on
        // writing where the previous body went.
        walker.setOut(isNotesBody(c) ? notes : out);
        walker.body(c);
    }
    if (!anyBody) throw Error("В книге FB2 «" + name + "» нет текста (элемента <body>)");
}

}  // namespace vocarta::import::detail
