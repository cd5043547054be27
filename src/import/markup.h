#pragma once
// Inside the import: libxml2 documents and the readers of each e-book format.
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

#include "import/book_import.h"
#include "import/book_text.h"

namespace vocarta::import::detail {

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

struct ParsedXml {
    Doc doc;
    bool wellFormed = false;
    int errorLine = 0;  // where a markup error was (the last found), when not well-formed
};

// libxml2's recovering XML parser, without network access or messages on the terminal.
ParsedXml parseXml(std::string_view bytes, const std::string& name);
// libxml2's HTML parser; `encoding` may be null (the document's own or UTF-8).
Doc parseHtml(std::string_view bytes, const std::string& name, const char* encoding);

// The text a text, CDATA or entity-reference node stands for; null for other nodes.
const char* nodeText(const xmlNode* n);

// The element's name without its namespace prefix, "" for a non-element.
std::string_view localName(const xmlNode* n);
// An attribute by its name without prefix ("href" also finds "l:href").
std::string attribute(const xmlNode* n, std::string_view name);
// The text of an element and everything in it, UTF-8, white space collapsed, block elements
// of HTML and paragraphs of FB2 separated by "\n".
std::string plainText(const xmlNode* n);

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

// "jpg" for "image/jpeg" and so on; "" for a type that is not a picture.
std::string imageExtension(std::string_view mediaType);
// The first four-digit year in `s`.
std::optional<int> yearIn(std::string_view s);

}  // namespace vocarta::import::detail
