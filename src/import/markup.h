#pragma once
// Inside the import: libxml2 documents and the readers of each e-book format.
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "import/book_import.h"
#include "import/book_text.h"
#include "text/error.h"

namespace vocarta::import::detail {

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

struct ParsedXml {
    Doc doc;
    bool wellFormed = false;
    int errorLine = 0;  // where a markup error was (the last found), when not well-formed
    // The parser stopped before the end of the document (what follows is not in `doc`):
    // markup it cannot mend, or entities that name themselves or expand past the limit.
    bool stopped = false;
    bool entitiesTooLarge = false;  // the entity limit or an entity loop stopped it
    std::string stopReason;         // libxml2's own words, when not the entities
    // Markup that is left unread after the parse ended (a stray "</>" or a NUL byte ends the
    // recovering parser's document early); the XML parser only.
    bool endedEarly = false;
};

// libxml2's recovering XML parser, without network access or messages on the terminal, for
// documents of any depth and size; the entities it expands for itself (in attribute values)
// are held to kMaxEntityTextBytes.
ParsedXml parseXml(std::string_view bytes, const std::string& name);
// libxml2's HTML parser, as deep as the document goes; `encoding` may be null (the
// document's own or UTF-8).
ParsedXml parseHtml(std::string_view bytes, const std::string& name, const char* encoding);
// vocarta::Error (EntityLimitExceeded for the entities) when the parse of the document
// `name` stopped before its end: a book is read whole or not at all.
void requireWhole(const ParsedXml& parsed, const std::string& name);

// The entities of the book being imported expand past kMaxEntityTextBytes, or name
// themselves. The message says why, without the book's name.
class EntityLimitExceeded : public Error {
  public:
    using Error::Error;
};
// Starts the count of the text the entities of one book have added (per thread).
void resetEntityBudget();

// Appends the text of a text, CDATA or entity-reference node (the entity expanded in full,
// held to the book's entity budget) and returns true; false for other nodes.
bool appendText(const xmlNode* n, std::string& out);

// Visits the nodes below `top` in document order without recursion, so a tree of any depth
// fits on the stack: `enter(node)` returns whether to go into the node; `leave(node)` follows
// for each node entered, after its children.
template <class Enter, class Leave>
void forEachNode(const xmlNode* top, Enter&& enter, Leave&& leave) {
    std::vector<const xmlNode*> open;
    const xmlNode* c = top->children;
    for (;;) {
        while (c) {
            // An entity reference's child is the entity itself, not part of the tree.
            if (enter(c) && c->type != XML_ENTITY_REF_NODE) {
                if (c->children) {
                    open.push_back(c);
                    c = c->children;
                    continue;
                }
                leave(c);
            }
            c = c->next;
        }
        if (open.empty()) return;
        c = open.back();
        open.pop_back();
        leave(c);
        c = c->next;
    }
}

// The element's name without its namespace prefix, "" for a non-element.
std::string_view localName(const xmlNode* n);
// An attribute by its name without prefix ("href" also finds "l:href").
std::string attribute(const xmlNode* n, std::string_view name);
// The text of an element and everything in it, UTF-8, white space collapsed, block elements
// of HTML and paragraphs of FB2 separated by "\n".
std::string plainText(const xmlNode* n);
// All the text below `n` as it is, entities expanded (an FB2 <binary>'s base64).
std::string rawText(const xmlNode* n);

// The readers: each fills `out` (the main text), `notes` and `book` (metadata, cover,
// warnings) or throws vocarta::Error.
void readFb2(std::string_view bytes, const std::string& name, BookText& out, BookText& notes,
             ImportedBook& book);
void readEpub(const std::string& path, BookText& out, BookText& notes, ImportedBook& book);
void readHtml(std::string_view bytes, const std::string& name, BookText& out, BookText& notes,
              ImportedBook& book);
// One (X)HTML document's body into `out`; notes marked as such (epub:type) into `notes`.
void walkHtml(const xmlDoc* doc, BookText& out, BookText* notes);

// A heading (cp1251) that starts the notes: «Примечания», «Сноски», «Notes»...
bool isNotesHeading(const std::string& cp1251);

// "[16]", "16", "*", "(3)": what the visible text of a note reference looks like.
bool looksLikeNoteMark(std::string text);
// The same for the text of an element, of which it reads only the first few hundred bytes:
// a link need not read all the subtree it holds to be told from a note mark.
bool looksLikeNoteMark(const xmlNode* n);

// "jpg" for "image/jpeg" and so on; "" for a type that is not a picture.
std::string imageExtension(std::string_view mediaType);
// Takes `bytes` as the book's cover when they are a picture of `mediaType` (by their first
// bytes) and no larger than kMaxCoverBytes; otherwise leaves the cover out with a warning.
// A type that is not a picture is no cover, without a word.
void takeCover(std::string bytes, std::string_view mediaType, ImportedBook& book);
// The first four-digit year in `s`.
std::optional<int> yearIn(std::string_view s);

}  // namespace vocarta::import::detail
