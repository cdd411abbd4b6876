/*
 * Turns a request's query text into a name-to-value map. split cuts the text at a separator,
 * split_all cuts each piece again, and parse_query reads each piece as name=value, !name or a bare
 * name. Only values are percent-decoded, through network::PercentDecode.
 */
#include "ztEngine/QueryParsing.hpp"

#include "Url/Url.hpp"

namespace mirlec::ztEngine {

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::vector<std::string> split_all(const std::vector<std::string>& pieces, char separator) {
    std::vector<std::string> result;
    for (const auto& piece : pieces) {
        auto parts = split(piece, separator);
        result.insert(result.end(), std::make_move_iterator(parts.begin()),
                      std::make_move_iterator(parts.end()));
    }
    return result;
}

std::map<std::string, std::string> parse_query(const std::vector<std::string>& pieces) {
    std::map<std::string, std::string> query;
    for (const auto& piece : pieces) {
        // The first '=' divides: "a=b=c" gives name a and value "b=c". emplace keeps an earlier
        // entry for the same name.
        if (const auto equals = piece.find('='); equals != std::string::npos) {
            query.emplace(piece.substr(0, equals), url_decode(piece.substr(equals + 1)));
        } else if (!piece.empty() && piece.front() == '!') {
            // "!" alone yields an empty name mapped to "0"; an empty piece maps "" to "1".
            query.emplace(piece.substr(1), "0");
        } else {
            query.emplace(piece, "1");
        }
    }
    return query;
}

std::string url_decode(const std::string& text) {
    return network::PercentDecode(text);
}

}  // namespace mirlec::ztEngine
