/*
 * Turns HTML into lines of text, both for HTML files and, through walkHtml, for documents parsed
 * elsewhere. HtmlWalker gathers text in one pending line and hands it over as a paragraph or a
 * heading at each block boundary. Scripts, pictures, navigation and note marks are left out, and
 * blocks of notes go to a separate output when there is one. readHtml chooses the encoding, parses
 * the file, takes the title from the head and starts the walk.
 */
#include <algorithm>
#include <cctype>

#include "import/markup.h"
#include "text/cp1251.h"
#include "text/error.h"

namespace vocarta::import::detail {

namespace {

bool oneOf(std::string_view n, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), n) != names.end();
}

std::string lower(std::string_view s) {
    std::string r(s);
    // The cast matters: std::tolower is undefined for negative values, which letters beyond ASCII
    // can have as a plain char.
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// A class attribute that names a block of notes: "footnotes", "endnotes", "notes".
bool isNotesClass(const std::string& classes) {
    std::string word;
    // The added space closes the last word, so it is tested like the others. Whole words are
    // compared regardless of case: "Footnotes small" matches, "footnotes-list" does not.
    for (char ch : classes + " ") {
        if (ch == ' ' || ch == '\t') {
            const std::string w = lower(word);
            if (w == "notes" || w == "footnotes" || w == "endnotes" || w == "footnote" ||
                w == "endnote")
                return true;
            word.clear();
        } else {
            word += ch;
        }
    }
    return false;
}

// `m_line` holds the text not yet written, and `m_heading` and `m_pre` say how it is to be
// treated. These flags may change only after a flush, otherwise text gathered before the change is
// written in the wrong way.
class HtmlWalker {
  public:
    HtmlWalker(BookText& out, BookText* notes) : m_out(out), m_notes(notes) {}

    // The element's text into lines, with a stack of its own instead of recursion: old HTML
    // that never closes a tag nests deeper with every paragraph.
    void walk(const xmlNode* top) {
        // `open` mirrors the elements being visited. A skipped node is neither pushed nor entered,
        // so each call of the second callback finds its own element on top.
        std::vector<Open> open;
        forEachNode(
            top,
            [&](const xmlNode* c) {
                Open o = enter(c);
                if (o.kind != Kind::Skip) open.push_back(o);
                return o.kind != Kind::Skip;
            },
            [&](const xmlNode*) {
                leave(open.back());
                open.pop_back();
            });
    }

    void flush() {
        if (m_heading)
            m_out.heading(m_line, m_rank);
        else
            m_out.paragraph(m_line);
        m_line.clear();
    }

  private:
    // What an element is to the lines, and what is restored when it ends.
    enum class Kind { Skip, Inline, Heading, Cell, Block, Pre };
    struct Open {
        Kind kind;
        // Restoring the earlier value instead of false keeps an outer heading or pre in force
        // after an inner one ends.
        bool saved = false;  // m_heading or m_pre before the element
    };

    Open enter(const xmlNode* c) {
        std::string s;
        // Text is handled first, as the checks below need an element with a name.
        if (appendText(c, s)) {
            text(s);
            return {Kind::Skip};
        }
        if (c->type != XML_ELEMENT_NODE) return {Kind::Skip};
        const std::string name = lower(localName(c));
        const std::string type = attribute(c, "type");  // epub:type
        if (oneOf(name, {"script", "style", "nav", "head", "noscript", "template", "svg", "math",
                         "object", "iframe", "form", "button", "select", "audio", "video", "img",
                         "image"}))
            return {Kind::Skip};
        // The attribute may hold several words, so the value is searched and not compared as a
        // whole.
        if (type.find("noteref") != std::string::npos ||
            type.find("pagebreak") != std::string::npos)
            return {Kind::Skip};
        // EPUB 3 notes in the document itself go with the other notes, and so do those that
        // only a block's class names ("footnotes", "notes").
        if (type.find("footnote") != std::string::npos ||
            type.find("endnote") != std::string::npos ||
            type.find("rearnote") != std::string::npos ||
            (oneOf(name, {"div", "section", "aside", "ol", "ul", "dl", "body"}) &&
             isNotesClass(attribute(c, "class")))) {
            if (m_notes) {
                // A walker of its own keeps the note's text out of the pending line, so a sentence
                // interrupted by the note continues afterwards. The flush writes what followed the
                // note's last block.
                HtmlWalker notes(*m_notes, nullptr);
                notes.walk(c);
                notes.flush();
            }
            return {Kind::Skip};
        }
        if ((name == "a" || name == "sup") && looksLikeNoteMark(c)) {
            // A superscript needs only to look like a mark, while a link must also point to a
            // fragment: a link reading "12" that leads to a plain page keeps its text.
            if (name == "sup" || attribute(c, "href").find('#') != std::string::npos)
                return {Kind::Skip};
        }
        if (name == "br") {
            flush();
            return {Kind::Skip};
        }
        if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
            // The text before the heading is written while `m_heading` still has its old value, so
            // it does not become part of the heading.
            flush();
            m_out.emptyLine();
            const bool was = m_heading;
            m_heading = true;
            // The digit of the tag is the rank: "h3" gives 3.
            m_rank = name[1] - '0';
            return {Kind::Heading, was};
        }
        if (name == "td" || name == "th") {
            // The spaces on both sides of a cell keep neighbouring words apart; the row, being a
            // block, writes all its cells as one line.
            m_line += ' ';
            return {Kind::Cell};
        }
        if (oneOf(name, {"p",       "div",   "li",   "dt",     "dd",     "blockquote", "section",
                         "article", "main",  "body", "header", "footer", "figure",     "figcaption",
                         "table",   "tr",    "ul",   "ol",     "dl",     "address",    "center",
                         "caption", "aside", "html", "tbody",  "thead",  "tfoot"})) {
            // A block flushes here and again in leave, so loose text before, inside and after a
            // nested block ends up in separate paragraphs.
            flush();
            return {Kind::Block};
        }
        if (name == "pre") {
            flush();
            const bool was = m_pre;
            m_pre = true;
            return {Kind::Pre, was};
        }
        if (name == "hr") {
            flush();
            m_out.emptyLine();
            return {Kind::Skip};
        }
        return {Kind::Inline};  // inline markup: its text is kept
    }

    void leave(const Open& o) {
        switch (o.kind) {
            case Kind::Heading:
                // The heading is written before the flag is restored, otherwise its text would
                // come out as a paragraph.
                flush();
                m_heading = o.saved;
                m_out.emptyLine();
                break;
            case Kind::Cell:
                m_line += ' ';
                break;
            case Kind::Block:
                flush();
                break;
            case Kind::Pre:
                flush();
                m_pre = o.saved;
                break;
            default:
                break;
        }
    }

    void text(std::string_view s) {
        if (!m_pre) {
            m_line += s;
            return;
        }
        // Inside pre each line break ends a line: "a\nb" writes "a" and leaves "b" pending until
        // the next break or the end of the element.
        for (std::size_t nl; (nl = s.find('\n')) != std::string_view::npos;
             s.remove_prefix(nl + 1)) {
            m_line += s.substr(0, nl);
            flush();
        }
        m_line += s;
    }

    BookText& m_out;
    BookText* m_notes;
    std::string m_line;
    bool m_heading = false;
    int m_rank = 0;  // of the heading being read
    bool m_pre = false;
};

// The HTML file's own declaration of its encoding, in its first kilobytes.
bool declaresEncoding(std::string_view bytes) {
    // The word "charset" is looked for in the first 4096 bytes, where the meta tags stand, and
    // "encoding=" only in the first 200, as an XML declaration opens the file.
    return lower(bytes.substr(0, 4096)).find("charset") != std::string::npos ||
           lower(bytes.substr(0, 200)).find("encoding=") != std::string::npos;
}

}  // namespace

bool looksLikeNoteMark(std::string s) {
    // White space is removed first, so "[ 12 ]" is judged as "[12]".
    s.erase(std::remove_if(s.begin(), s.end(),
                           [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
            s.end());
    if (s.empty()) return false;
    // One to three asterisks are a mark; a longer row is more like a divider and is kept as text.
    if (s.find_first_not_of("*") == std::string::npos) return s.size() <= 3;
    if ((s.front() == '[' && s.back() == ']') || (s.front() == '(' && s.back() == ')'))
        s = s.substr(1, s.size() - 2);
    // After one pair of brackets is taken off, one to four digits must remain: "[12]" and "7" are
    // marks, "[]", "12345" and "[a]" are not.
    return !s.empty() && s.size() <= 4 && s.find_first_not_of("0123456789") == std::string::npos;
}

void walkHtml(const xmlDoc* doc, BookText& out, BookText* notes) {
    const xmlNode* root = xmlDocGetRootElement(const_cast<xmlDoc*>(doc));
    if (!root) return;
    HtmlWalker w(out, notes);
    // The body, or the whole document when there is none (the walker leaves <head> out).
    w.walk(root);
    // Text after the last block is still pending and would be lost without this.
    w.flush();
}

void readHtml(std::string_view bytes, const std::string& name, BookText& out, BookText& notes,
              ImportedBook& book) {
    // Null means that the file declares an encoding and the choice is left to the parser. A UTF-8
    // byte order mark is tested first and outweighs a declaration. An undeclared page is taken as
    // UTF-8 when its bytes are valid UTF-8, which includes plain ASCII.
    const char* encoding = nullptr;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        encoding = "UTF-8";
    else if (!declaresEncoding(bytes) && !text::isValidUtf8(bytes))
        encoding = "windows-1251";  // an undeclared Russian page is most often that
    else if (!declaresEncoding(bytes))
        encoding = "UTF-8";
    ParsedXml html = parseHtml(bytes, name, encoding);
    if (!html.doc) throw Error("Файл «" + name + "» не удалось прочитать как HTML");
    requireWhole(html, name);
    const Doc& doc = html.doc;
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    // The title is read here because the walker skips the head, so it goes to the metadata and is
    // not spoken as text.
    for (const xmlNode* c = root ? root->children : nullptr; c; c = c->next)
        if (localName(c) == "head")
            for (const xmlNode* t = c->children; t; t = t->next)
                if (localName(t) == "title") book.metadata.title = plainText(t);
    walkHtml(doc.get(), out, &notes);
}

}  // namespace vocarta::import::detail
