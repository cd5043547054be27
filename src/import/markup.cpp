/*
 * Turns the raw bytes of a book into libxml2 trees and gets text, names and attributes back out of
 * them. The XML path hooks its own entity lookup into the parser before reading, so HTML entity
 * names resolve while the tree is being built; the HTML path needs no such hook. Plain text is
 * made in two passes: a recursive walk gathers raw text with line breaks around block elements,
 * then a scan tidies the white space. Strings handed out as pointers or views belong to the tree
 * and last only as long as its document does.
 */
#include "import/markup.h"

#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstring>

namespace vocarta::import::detail {

namespace {

// Entity substitution is not asked for, so references stay in the tree as nodes of their own and
// nodeText has to resolve them. NOCDATA turns CDATA sections into ordinary text nodes. Silenced
// errors are still recorded in the parser context, where parseXml looks up the line.
constexpr int kXmlOptions = XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR |
                            XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;

struct ParserFree {
    void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

// Names are compared exactly, case included, and must come without a prefix, as localName returns
// them. HTML and FB2 names share one list.
bool isBlock(std::string_view n) {
    static constexpr std::string_view blocks[] = {
        "p",        "div",    "li",       "dt",          "dd",     "blockquote", "section",
        "article",  "main",   "body",     "header",      "footer", "figure",     "figcaption",
        "pre",      "table",  "tr",       "ul",          "ol",     "dl",         "hr",
        "address",  "center", "caption",  "aside",       "v",      "stanza",     "poem",
        "epigraph", "cite",   "subtitle", "text-author", "title",  "annotation"};
    for (auto b : blocks)
        if (n == b) return true;
    return false;
}

// Appends to `out` without clearing it, because the recursion shares one buffer. Only the children
// of `n` are looked at, so the name of `n` itself adds no break: two paragraphs "a" and "b" inside
// it give "a\nb\n".
void collectText(const xmlNode* n, std::string& out) {
    for (const xmlNode* c = n->children; c; c = c->next) {
        if (const char* t = nodeText(c)) {
            out += t;
        } else if (c->type == XML_ELEMENT_NODE) {
            const auto name = localName(c);
            if (name == "script" || name == "style") continue;
            const bool block = isBlock(name) || name == "br";
            // The check for an existing "\n" keeps nested blocks, such as a paragraph inside a
            // div, from stacking up breaks.
            if (block && !out.empty() && out.back() != '\n') out += '\n';
            collectText(c, out);
            if (block && !out.empty() && out.back() != '\n') out += '\n';
        }
    }
}

// Entities that XML does not define but books made from HTML use (&nbsp;, &mdash;, &laquo;):
// libxml2's HTML entity table defines them in the document as it is parsed, instead of the
// recovering parser dropping them (and the space or dash they stand for).
xmlEntity* getEntity(void* context, const xmlChar* name) {
    // Predefined entities and those the document declares win over the HTML table. An entity added
    // below is also found here the next time, so it is added once.
    if (xmlEntity* e = xmlSAX2GetEntity(context, name)) return e;
    auto* ctxt = static_cast<xmlParserCtxt*>(context);
    const htmlEntityDesc* d = htmlEntityLookup(name);
    if (!d || !ctxt->myDoc) return nullptr;
    // xmlAddDocEntity stores into the internal subset and fails without one. There may be no root
    // yet when the entity stands in an attribute of the root element itself, hence the fallback
    // name.
    if (!ctxt->myDoc->intSubset) {
        const xmlNode* root = xmlDocGetRootElement(ctxt->myDoc);
        xmlCreateIntSubset(ctxt->myDoc, root ? root->name : BAD_CAST "book", nullptr, nullptr);
    }
    xmlChar utf8[8] = {};
    int len = sizeof utf8 - 1;
    // Worked cases: &nbsp; is 0xA0 and becomes C2 A0; &mdash; is 0x2014 and becomes E2 80 94.
    // Three bytes reach up to 0xFFFF.
    const unsigned value = d->value;
    // UTF-8 of the code point.
    if (value < 0x80) {
        utf8[0] = static_cast<xmlChar>(value);
        len = 1;
    } else if (value < 0x800) {
        utf8[0] = static_cast<xmlChar>(0xC0 | value >> 6);
        utf8[1] = static_cast<xmlChar>(0x80 | (value & 0x3F));
        len = 2;
    } else {
        utf8[0] = static_cast<xmlChar>(0xE0 | value >> 12);
        utf8[1] = static_cast<xmlChar>(0x80 | (value >> 6 & 0x3F));
        utf8[2] = static_cast<xmlChar>(0x80 | (value & 0x3F));
        len = 3;
    }
    utf8[len] = 0;
    return xmlAddDocEntity(ctxt->myDoc, name, XML_INTERNAL_GENERAL_ENTITY, nullptr, nullptr, utf8);
}

}  // namespace

// `n` must not be null. A textual node without content gives "" rather than null, so callers can
// tell it from an element.
const char* nodeText(const xmlNode* n) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE)
        return n->content ? reinterpret_cast<const char*>(n->content) : "";
    if (n->type == XML_ENTITY_REF_NODE) {
        // libxml2 points the children of a reference node at the entity's declaration, not at
        // ordinary child nodes, hence the cast.
        const auto* e = reinterpret_cast<const xmlEntity*>(n->children);
        return e && e->content ? reinterpret_cast<const char*>(e->content) : "";
    }
    return nullptr;
}

// Recovery can yield a usable tree from broken markup, so `doc` may be set while `wellFormed` is
// false. Without a parser context the result has no document and errorLine 0.
ParsedXml parseXml(std::string_view bytes, const std::string& name) {
    xmlInitParser();
    std::unique_ptr<xmlParserCtxt, ParserFree> ctxt(xmlNewParserCtxt());
    ParsedXml r;
    if (!ctxt) return r;
    // Must be set before the read, since entities are looked up during parsing. It changes the
    // handler of this context only.
    ctxt->sax->getEntity = getEntity;
    r.doc.reset(xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()),
                                  name.c_str(), nullptr, kXmlOptions));
    r.wellFormed = r.doc && ctxt->wellFormed;
    // The error record belongs to the context, so its line is copied out before the context is
    // freed on return.
    if (!r.wellFormed)
        if (const xmlError* e = xmlCtxtGetLastError(ctxt.get())) r.errorLine = e->line;
    return r;
}

// The result is null when libxml2 can build no document.
Doc parseHtml(std::string_view bytes, const std::string& name, const char* encoding) {
    xmlInitParser();
    return Doc(htmlReadMemory(
        bytes.data(), static_cast<int>(bytes.size()), name.c_str(), encoding,
        HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING));
}

std::string_view localName(const xmlNode* n) {
    if (!n || n->type != XML_ELEMENT_NODE || !n->name) return {};
    std::string_view s(reinterpret_cast<const char*>(n->name));
    // The HTML parser keeps an undeclared prefix in the name ("epub:switch").
    if (auto colon = s.find(':'); colon != std::string_view::npos) s.remove_prefix(colon + 1);
    return s;
}

// The first match in document order wins. A missing attribute and an empty one both give "".
std::string attribute(const xmlNode* n, std::string_view name) {
    if (!n || n->type != XML_ELEMENT_NODE) return {};
    for (const xmlAttr* a = n->properties; a; a = a->next) {
        std::string_view an(reinterpret_cast<const char*>(a->name));
        if (auto colon = an.find(':'); colon != std::string_view::npos) an.remove_prefix(colon + 1);
        if (an != name) continue;
        // The last argument, 1, expands entity references into their text. The string is newly
        // allocated, so it is copied and then freed.
        xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
        std::string s = v ? reinterpret_cast<const char*>(v) : "";
        xmlFree(v);
        return s;
    }
    return {};
}

std::string plainText(const xmlNode* n) {
    std::string raw;
    collectText(n, raw);
    // Collapse white space within lines; drop empty lines.
    std::string out, line;
    // One pop is enough: the loop below never puts two spaces in a row into `line`. Joining before
    // each line but the first leaves no "\n" at either end of the result.
    auto flush = [&] {
        if (!line.empty() && line.back() == ' ') line.pop_back();
        if (!line.empty()) {
            if (!out.empty()) out += '\n';
            out += line;
        }
        line.clear();
    };
    // For example "  a \t b \n\n c" becomes "a b\nc". Only ASCII white space is collapsed; the
    // bytes of a no-break space pass through as text.
    for (char c : raw) {
        if (c == '\n') {
            flush();
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += c;
        }
    }
    // The last line may have no "\n" after it and would be lost without this call.
    flush();
    return out;
}

std::string imageExtension(std::string_view t) {
    if (t == "image/jpeg" || t == "image/jpg") return "jpg";
    if (t == "image/png") return "png";
    if (t == "image/gif") return "gif";
    if (t == "image/webp") return "webp";
    if (t == "image/svg+xml") return "svg";
    return {};
}

std::optional<int> yearIn(std::string_view s) {
    // Written as k + 4 <= size because size - 4 would wrap around for a string shorter than four
    // characters.
    for (std::size_t k = 0; k + 4 <= s.size(); ++k) {
        bool digits = true;
        for (std::size_t j = 0; j < 4; ++j) digits = digits && s[k + j] >= '0' && s[k + j] <= '9';
        // The four digits must not be part of a longer run: "12345" gives nothing, while
        // "01.05.1998" matches at k = 6 and gives 1998.
        const bool alone = (k == 0 || s[k - 1] < '0' || s[k - 1] > '9') &&
                           (k + 4 == s.size() || s[k + 4] < '0' || s[k + 4] > '9');
        if (digits && alone) return std::stoi(std::string(s.substr(k, 4)));
    }
    return std::nullopt;
}

}  // namespace vocarta::import::detail
