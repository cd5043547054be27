/*
 * Reads a book's first lines through LineReader and turns a read error into text beside the rows
 * already read, so callers get a result instead of an exception.
 */
#include "library/preview.h"

#include "text/error.h"
#include "text/line_reader.h"

namespace vocarta::library {

PreviewLines readPreview(
    const std::string& path, std::size_t maxLines,
    const std::function<std::string(std::string_view, std::size_t)>& transform) {
    PreviewLines out;
    try {
        text::LineReader reader(path);
        std::string line;
        while (out.lines.size() < maxLines && reader.next(line)) {
            std::string row = transform ? transform(line, out.lines.size()) : std::move(line);
            // Cut after the transform, which needs the whole line.
            if (row.size() > kPreviewLineBytes) row.resize(kPreviewLineBytes);
            out.lines.push_back(std::move(row));
        }
    } catch (const Error& e) {
        out.error = e.what();
    }
    return out;
}

}  // namespace vocarta::library
