/*
 * Parses multipart/form-data request bodies. MultipartBoundary checks a Content-Type value and
 * pulls out its boundary parameter. ParseMultipart walks the body from one delimiter to the next,
 * splitting each part into header fields and a body view. Both use HeaderParameter, which reads
 * semicolon-separated key=value parameters, quoted or bare; ParseMultipart also uses it on each
 * part's Content-Disposition to fill in the name and filename. Any structural mismatch gives
 * nullopt rather than a partial list of parts.
 */
#include "Multipart.hpp"

#include <algorithm>
#include <functional>

#include "TextCoding.hpp"

namespace vessik::cloud {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// The value of parameter `key` in a header value such as `form-data; name="a"; filename="b"`.
// A quoted value ends at the quote that is followed by ";" or the end, so a quote inside a
// file name (sent unescaped by some clients) stays part of the name.
std::optional<std::string> HeaderParameter(std::string_view value, std::string_view key) {
    // Parameters only begin after a ';', so the leading media type or disposition word such as
    // "form-data" is never taken as a key. A value with no ';' has no parameters at all.
    std::size_t pos = value.find(';');
    while (pos != std::string_view::npos) {
        std::string_view rest = TrimBlanks(value.substr(pos + 1));
        const std::size_t eq = rest.find('=');
        // A parameter without '=' ends the search, so keys after it are never reached.
        if (eq == std::string_view::npos) return std::nullopt;
        const std::string_view name = TrimBlanks(rest.substr(0, eq));
        std::string_view raw = TrimBlanks(rest.substr(eq + 1));
        std::string_view parsed;
        std::size_t consumed = 0;
        if (!raw.empty() && raw.front() == '"') {
            std::size_t close = std::string_view::npos;
            // Looks for a quote followed only by blanks and then ';' or the end. For example, in
            // `"a"b".txt"; x=1` the quotes at offsets 2 and 4 are skipped and the one at 9 closes,
            // which gives the value `a"b".txt`.
            for (std::size_t i = 1; i < raw.size(); ++i) {
                if (raw[i] != '"') continue;
                const std::string_view after = TrimBlanks(raw.substr(i + 1));
                if (after.empty() || after.front() == ';') {
                    close = i;
                    break;
                }
            }
            // An opening quote with no acceptable close makes the whole lookup fail, even when the
            // wanted key comes later.
            if (close == std::string_view::npos) return std::nullopt;
            parsed = raw.substr(1, close - 1);
            consumed = close + 1;
        } else {
            // A bare value runs to the next ';' or to the end; min clamps find's npos to the size.
            consumed = std::min(raw.find(';'), raw.size());
            parsed = TrimBlanks(raw.substr(0, consumed));
        }
        // Keys are compared without letter case, so "Name" matches "name", while the value keeps
        // its case. The first matching parameter wins.
        if (EqualsIgnoringCase(name, key)) return std::string(parsed);
        // `after` starts just past the parsed value, so a ';' inside a quoted value is never taken
        // as the next separator.
        const std::string_view after = raw.substr(consumed);
        const std::size_t next = after.find(';');
        if (next == std::string_view::npos) return std::nullopt;
        // Continue from the next ";" in `value`.
        pos = static_cast<std::size_t>(after.data() - value.data()) + next;
    }
    return std::nullopt;
}

bool ParseHeaderLines(std::string_view block, std::vector<HeaderField>& out) {
    while (!block.empty()) {
        // Lines end at CRLF; the last line has none because the caller's block stops before the
        // blank line. A lone LF stays inside its line.
        const std::size_t end = block.find(kCrLf);
        const std::string_view line = block.substr(0, end);
        block = end == std::string_view::npos ? std::string_view{} : block.substr(end + 2);
        const std::size_t colon = line.find(':');
        // A missing colon or an empty name rejects the whole part. Names are kept as written;
        // values are trimmed of blanks.
        if (colon == std::string_view::npos || colon == 0) return false;
        out.push_back(
            {std::string(line.substr(0, colon)), std::string(TrimBlanks(line.substr(colon + 1)))});
    }
    return true;
}

}  // namespace

std::optional<std::string> MultipartBoundary(std::string_view contentType) {
    // Only the media type before the first ';' is compared, ignoring letter case, so parameters
    // such as charset play no part in it.
    const std::string_view type = TrimBlanks(contentType.substr(0, contentType.find(';')));
    if (!EqualsIgnoringCase(type, "multipart/form-data")) return std::nullopt;
    auto boundary = HeaderParameter(contentType, "boundary");
    // An empty boundary, or one longer than 200 characters, is refused.
    if (!boundary || boundary->empty() || boundary->size() > 200) return std::nullopt;
    return boundary;
}

std::optional<std::vector<MultipartPart>> ParseMultipart(std::string_view body,
                                                         std::string_view boundary) {
    if (boundary.empty()) return std::nullopt;
    // Every delimiter after the first is preceded by CRLF, and that CRLF belongs to the delimiter.
    // Searching for CRLF + "--" + boundary therefore keeps it out of the part bodies.
    const std::string delimiter = "\r\n--" + std::string(boundary);
    // Built once and reused by every delimiter search below.
    const std::boyer_moore_horspool_searcher searcher(delimiter.begin(), delimiter.end());
    auto findDelimiter = [&](std::size_t from) -> std::size_t {
        const auto it =
            std::search(body.begin() + static_cast<std::ptrdiff_t>(from), body.end(), searcher);
        return it == body.end() ? std::string_view::npos
                                : static_cast<std::size_t>(it - body.begin());
    };

    // The first delimiter may open the body without the line end before it.
    std::size_t pos;
    const std::string_view bare = std::string_view(delimiter).substr(2);
    // A body may start directly with "--boundary". Otherwise any preamble before the first
    // CRLF-led delimiter is skipped.
    if (body.substr(0, bare.size()) == bare) {
        pos = bare.size();
    } else {
        const std::size_t first = findDelimiter(0);
        if (first == std::string_view::npos) return std::nullopt;
        pos = first + delimiter.size();
    }

    std::vector<MultipartPart> parts;
    for (;;) {
        // "--" right after a delimiter marks the closing one. Any epilogue is ignored and the
        // parts gathered so far are returned, which may be none.
        if (body.substr(pos, 2) == "--") return parts;  // the closing delimiter
        while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t')) ++pos;
        // The delimiter line may carry trailing blanks but must end in CRLF. "--b  \r\n" passes,
        // while "--bX" fails, so a boundary that is only a prefix of longer text is rejected here.
        if (body.substr(pos, 2) != kCrLf) return std::nullopt;
        pos += 2;

        MultipartPart part;
        std::size_t contentStart;
        // A CRLF right after the delimiter line means the part has an empty header block.
        if (body.substr(pos, 2) == kCrLf) {
            contentStart = pos + 2;  // a part without header fields
        } else {
            const std::size_t headersEnd = body.find("\r\n\r\n", pos);
            if (headersEnd == std::string_view::npos) return std::nullopt;
            if (!ParseHeaderLines(body.substr(pos, headersEnd - pos), part.headers))
                return std::nullopt;
            contentStart = headersEnd + 4;
        }
        // Starting the search two bytes back lets a delimiter reuse the CRLF that ended the
        // headers. In "--b\r\nN: x\r\n\r\n--b--", headersEnd is 9 and contentStart is 13. The
        // delimiter is found at 11, so contentEnd < contentStart and the body is empty. pos then
        // becomes 16, where "--" ends the parse.
        const std::size_t contentEnd = findDelimiter(contentStart > 2 ? contentStart - 2 : 0);
        // No further delimiter means the body was cut off, and the whole parse fails.
        if (contentEnd == std::string_view::npos || contentEnd < contentStart - 2)
            return std::nullopt;
        // An empty part's delimiter may share the line end that closed its headers.
        part.body = contentEnd < contentStart
                        ? std::string_view{}
                        : body.substr(contentStart, contentEnd - contentStart);

        // Without a Content-Disposition header, name and filename keep their defaults.
        if (auto disposition = FindHeader(part.headers, "Content-Disposition")) {
            // A disposition without name gives an empty name. filename stays unset when absent, so
            // filename="" is told apart from no filename.
            part.name = HeaderParameter(*disposition, "name").value_or("");
            part.filename = HeaderParameter(*disposition, "filename");
        }
        part.contentType = FindHeader(part.headers, "Content-Type").value_or("");
        parts.push_back(std::move(part));
        // Resumes right after the delimiter text, where the next round's "--" or line-end check
        // decides what follows.
        pos = contentEnd + delimiter.size();
    }
}

}  // namespace vessik::cloud
