#include "import/markup.h"

#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlversion.h>

#include <algorithm>
#include <cstring>

#include "text/human_units.h"

namespace vocarta::import::detail {

namespace {

// XML_PARSE_HUGE lifts libxml2's depth limit (256 elements: old HTML that never closes its
// <font> or <div> nests one deeper with each paragraph) and its text-node size limit. In the
// libxml2 of Debian 12 it also lifts the parser's own guard against entities that expand
// without end; getEntity() below counts them instead.
constexpr int kXmlOptions = XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR |
                            XML_PARSE_NOWARNING | XML_PARSE_NOCDATA | XML_PARSE_HUGE;
constexpr int kHtmlOptions = HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                             HTML_PARSE_NOWARNING | XML_PARSE_HUGE;

struct ParserFree {
    void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};
struct HtmlParserFree {
    void operator()(htmlParserCtxt* c) const { htmlFreeParserCtxt(c); }
};

// What the entities of one document have cost the parser so far, and its first error.
struct ParseGuard {
    std::uint64_t entityBytes = 0;
    bool tooLarge = false;
    int firstErrorLine = 0;
    std::string firstError;
};

// The text an entity adds beyond its reference ("&name;").
std::uint64_t addedBytes(std::uint64_t expanded, const xmlChar* name) {
    const std::uint64_t reference = xmlStrlen(name) + 2;
    return expanded > reference ? expanded - reference : 0;
}

thread_local std::uint64_t t_entityBytes = 0;

[[noreturn]] void throwEntityLimit() {
    throw EntityLimitExceeded("её сущности (&имя;) разворачиваются больше чем в " +
                              std::to_string(kMaxEntityTextBytes / (1024 * 1024)) +
                              " МБ текста — так устроены файлы-ловушки, а не книги");
}

// Appends the text the entity stands for, its own entities expanded in turn.
void appendEntity(const xmlNode* reference, std::string& out) {
    const auto* entity = reinterpret_cast<const xmlEntity*>(reference->children);
    if (!entity) return;
    const std::size_t before = out.size();
    auto add = [&](const xmlChar* text) {
        if (!text) return;
        out += reinterpret_cast<const char*>(text);
        if (t_entityBytes + addedBytes(out.size() - before, reference->name) > kMaxEntityTextBytes)
            throwEntityLimit();
    };
    constexpr std::size_t kMaxNesting = 64;  // deeper is an entity that names itself
    struct Resume {
        const xmlNode* next;
        bool entity;
    };
    std::vector<Resume> open;
    std::size_t nesting = 1;
    auto enterEntity = [&](const xmlEntity* e, const xmlNode* next) -> const xmlNode* {
        if (!e->children || nesting >= kMaxNesting) {
            if (!e->children) add(e->content);
            return next;
        }
        open.push_back({next, true});
        ++nesting;
        return e->children;
    };
    const xmlNode* c = entity->children;
    if (!c) add(entity->content);
    for (;;) {
        while (c) {
            if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
                add(c->content);
                c = c->next;
            } else if (c->type == XML_ENTITY_REF_NODE && c->children) {
                c = enterEntity(reinterpret_cast<const xmlEntity*>(c->children), c->next);
            } else if (c->type == XML_ELEMENT_NODE && c->children) {
                open.push_back({c->next, false});
                c = c->children;
            } else {
                c = c->next;
            }
        }
        if (open.empty()) break;
        c = open.back().next;
        if (open.back().entity) --nesting;
        open.pop_back();
    }
    t_entityBytes += addedBytes(out.size() - before, reference->name);
}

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

// The text below `n`; with `blocks`, block elements on lines of their own. Stops after about
// `maxBytes`.
void collectText(const xmlNode* n, std::string& out, bool blocks, std::size_t maxBytes) {
    auto newLine = [&](const xmlNode* c) {
        if (!blocks) return;
        const auto name = localName(c);
        if ((isBlock(name) || name == "br") && !out.empty() && out.back() != '\n') out += '\n';
    };
    forEachNode(
        n,
        [&](const xmlNode* c) {
            if (out.size() > maxBytes) return false;
            if (appendText(c, out)) return false;
            if (c->type != XML_ELEMENT_NODE) return false;
            const auto name = localName(c);
            if (blocks && (name == "script" || name == "style")) return false;
            newLine(c);
            return true;
        },
        newLine);
}

// Entities that XML does not define but books made from HTML use (&nbsp;, &mdash;, &laquo;):
// libxml2's HTML entity table defines them in the document as it is parsed, instead of the
// recovering parser dropping them (and the space or dash they stand for).
//
// Every entity the parser looks up is counted: the parser expands those of attribute values
// itself (a billion laughs there would take it gigabytes and minutes), and one large entity
// quoted thousands of times adds as much. Past the limit the parse stops.
xmlEntity* getEntity(void* context, const xmlChar* name) {
    auto* ctxt = static_cast<xmlParserCtxt*>(context);
    auto* guard = static_cast<ParseGuard*>(ctxt->_private);
    if (guard && guard->tooLarge) {
        xmlStopParser(ctxt);
        return nullptr;
    }
    if (xmlEntity* e = xmlSAX2GetEntity(context, name)) {
        if (!guard) return e;
        guard->entityBytes += addedBytes(static_cast<std::uint64_t>(std::max(e->length, 0)), name);
        if (guard->entityBytes <= kMaxEntityTextBytes) return e;
        guard->tooLarge = true;
        xmlStopParser(ctxt);
        return nullptr;
    }
    const htmlEntityDesc* d = htmlEntityLookup(name);
    if (!d || !ctxt->myDoc) return nullptr;
    if (!ctxt->myDoc->intSubset) {
        const xmlNode* root = xmlDocGetRootElement(ctxt->myDoc);
        xmlCreateIntSubset(ctxt->myDoc, root ? root->name : BAD_CAST "book", nullptr, nullptr);
    }
    xmlChar utf8[8] = {};
    int len = sizeof utf8 - 1;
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

bool appendText(const xmlNode* n, std::string& out) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
        if (n->content) out += reinterpret_cast<const char*>(n->content);
        return true;
    }
    if (n->type == XML_ENTITY_REF_NODE) {
        appendEntity(n, out);
        return true;
    }
    return false;
}

void resetEntityBudget() {
    t_entityBytes = 0;
}

namespace {

// libxml2's message of the error, without its line end.
std::string messageOf(const xmlError* e) {
    std::string m = e && e->message ? e->message : "";
    while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
    return m;
}

// Keeps the document's first error (libxml2 keeps only the last).
#if LIBXML_VERSION >= 21200
void recordError(void* context, const xmlError* e) {
#else
void recordError(void* context, xmlError* e) {
#endif
    auto* guard = static_cast<ParseGuard*>(static_cast<xmlParserCtxt*>(context)->_private);
    if (!guard || !e || guard->firstErrorLine > 0) return;
    guard->firstErrorLine = std::max(e->line, 1);
    guard->firstError = messageOf(e);
}

// Whether the parse ran to the end of the document, and if not, why.
void noteStop(xmlParserCtxt* ctxt, const ParseGuard& guard, ParsedXml& r) {
    r.stopped = ctxt->disableSAX != 0;
    if (!r.stopped) return;
    const xmlError* e = xmlCtxtGetLastError(ctxt);
    if (e) r.errorLine = e->line;
    r.entitiesTooLarge = guard.tooLarge || (e && e->code == XML_ERR_ENTITY_LOOP);
    r.stopReason = messageOf(e);
}

// Whether the parser left markup of the input unread.
bool leftUnread(const xmlParserCtxt* ctxt) {
    const xmlParserInput* in = ctxt->input;
    if (!in || !in->cur || !in->end) return false;
    for (const xmlChar* p = in->cur; p < in->end; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return true;
    return in->buf && in->buf->raw && xmlBufUse(in->buf->raw) > 0;
}

}  // namespace

ParsedXml parseXml(std::string_view bytes, const std::string& name) {
    xmlInitParser();
    std::unique_ptr<xmlParserCtxt, ParserFree> ctxt(xmlNewParserCtxt());
    ParsedXml r;
    if (!ctxt) return r;
    ParseGuard guard;
    ctxt->_private = &guard;
    ctxt->sax->getEntity = getEntity;
    ctxt->sax->serror = recordError;
    r.doc.reset(xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()),
                                  name.c_str(), nullptr, kXmlOptions));
    r.wellFormed = r.doc && ctxt->wellFormed;
    if (!r.wellFormed)
        if (const xmlError* e = xmlCtxtGetLastError(ctxt.get())) r.errorLine = e->line;
    noteStop(ctxt.get(), guard, r);
    if (r.stopped) r.wellFormed = false;
    if (!r.stopped && !r.wellFormed && leftUnread(ctxt.get())) {
        // The first error found is the likelier cause: the last is about the text left over.
        r.endedEarly = true;
        r.errorLine = guard.firstErrorLine;
        r.stopReason = guard.firstError;
    }
    return r;
}

ParsedXml parseHtml(std::string_view bytes, const std::string& name, const char* encoding) {
    xmlInitParser();
    std::unique_ptr<htmlParserCtxt, HtmlParserFree> ctxt(htmlNewParserCtxt());
    ParsedXml r;
    if (!ctxt) return r;
    r.doc.reset(htmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()),
                                   name.c_str(), encoding, kHtmlOptions));
    r.wellFormed = r.doc && ctxt->wellFormed;
    noteStop(ctxt.get(), ParseGuard{}, r);
    return r;
}

void requireWhole(const ParsedXml& parsed, const std::string& name) {
    if (!parsed.stopped) return;
    if (parsed.entitiesTooLarge) {
        if (parsed.stopReason.find("loop") != std::string::npos)
            throw EntityLimitExceeded(
                "её сущности (&имя;) ссылаются сами на себя и разворачиваются без конца");
        throwEntityLimit();
    }
    const bool depth = parsed.stopReason.find("depth") != std::string::npos;
    throw Error("Файл «" + name + "» не удалось прочитать целиком: разбор разметки остановился" +
                (parsed.errorLine > 0 ? " в строке " + std::to_string(parsed.errorLine) : "") +
                (depth ? " (элементы вложены глубже, чем читает разборщик)"
                       : " (ошибка, которую не исправить" +
                             (parsed.stopReason.empty() ? "" : ": " + parsed.stopReason) + ")") +
                "; текст после этого места пропал бы, поэтому книга не импортирована");
}

std::string_view localName(const xmlNode* n) {
    if (!n || n->type != XML_ELEMENT_NODE || !n->name) return {};
    std::string_view s(reinterpret_cast<const char*>(n->name));
    // The HTML parser keeps an undeclared prefix in the name ("epub:switch").
    if (auto colon = s.find(':'); colon != std::string_view::npos) s.remove_prefix(colon + 1);
    return s;
}

std::string attribute(const xmlNode* n, std::string_view name) {
    if (!n || n->type != XML_ELEMENT_NODE) return {};
    for (const xmlAttr* a = n->properties; a; a = a->next) {
        std::string_view an(reinterpret_cast<const char*>(a->name));
        if (auto colon = an.find(':'); colon != std::string_view::npos) an.remove_prefix(colon + 1);
        if (an != name) continue;
        std::string s;
        for (const xmlNode* c = a->children; c; c = c->next) appendText(c, s);
        return s;
    }
    return {};
}

bool looksLikeNoteMark(const xmlNode* n) {
    constexpr std::size_t kLongest = 256;
    std::string raw;
    collectText(n, raw, true, kLongest);
    return raw.size() <= kLongest && looksLikeNoteMark(raw);
}

std::string rawText(const xmlNode* n) {
    std::string raw;
    collectText(n, raw, false, std::string::npos);
    return raw;
}

std::string plainText(const xmlNode* n) {
    std::string raw;
    collectText(n, raw, true, std::string::npos);
    // Collapse white space within lines; drop empty lines.
    std::string out, line;
    auto flush = [&] {
        if (!line.empty() && line.back() == ' ') line.pop_back();
        if (!line.empty()) {
            if (!out.empty()) out += '\n';
            out += line;
        }
        line.clear();
    };
    for (char c : raw) {
        if (c == '\n') {
            flush();
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += c;
        }
    }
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

namespace {

bool startsWith(std::string_view s, std::string_view start) {
    return s.substr(0, start.size()) == start;
}

// Whether the first bytes are those of a picture in the format of `extension`.
bool isPictureOf(std::string_view b, std::string_view extension) {
    if (extension == "jpg") return startsWith(b, "\xFF\xD8\xFF");
    if (extension == "png") return startsWith(b, "\x89PNG\r\n\x1A\n");
    if (extension == "gif") return startsWith(b, "GIF87a") || startsWith(b, "GIF89a");
    if (extension == "webp")
        return b.size() >= 12 && startsWith(b, "RIFF") && b.substr(8, 4) == "WEBP";
    if (extension == "svg") {
        if (startsWith(b, "\xEF\xBB\xBF")) b.remove_prefix(3);
        const auto first = b.find_first_not_of(" \t\r\n");
        return first != std::string_view::npos && b[first] == '<' &&
               b.substr(0, 4096).find("<svg") != std::string_view::npos;
    }
    return false;
}

}  // namespace

void takeCover(std::string bytes, std::string_view mediaType, ImportedBook& book) {
    const std::string extension = imageExtension(mediaType);
    if (extension.empty()) return;
    if (bytes.size() > kMaxCoverBytes) {
        book.warnings.push_back("Файл обложки больше " +
                                std::to_string(kMaxCoverBytes / (1024 * 1024)) + " МБ (" +
                                text::sizeInUnits(bytes.size(), ",") +
                                "): в теги MP3 такой не вставить, обложка пропущена");
        return;
    }
    if (!isPictureOf(bytes, extension)) {
        book.warnings.push_back("Файл обложки — не картинка того типа, что указан в книге (" +
                                std::string(mediaType) + "): обложка пропущена");
        return;
    }
    book.cover = std::move(bytes);
    book.coverExtension = extension;
}

std::optional<int> yearIn(std::string_view s) {
    for (std::size_t k = 0; k + 4 <= s.size(); ++k) {
        bool digits = true;
        for (std::size_t j = 0; j < 4; ++j) digits = digits && s[k + j] >= '0' && s[k + j] <= '9';
        const bool alone = (k == 0 || s[k - 1] < '0' || s[k - 1] > '9') &&
                           (k + 4 == s.size() || s[k + 4] < '0' || s[k + 4] > '9');
        if (digits && alone) return std::stoi(std::string(s.substr(k, 4)));
    }
    return std::nullopt;
}

}  // namespace vocarta::import::detail
