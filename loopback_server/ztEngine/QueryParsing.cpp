#include "ztEngine/QueryParsing.hpp"

namespace mirlec::ztEngine {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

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
        if (const auto equals = piece.find('='); equals != std::string::npos) {
            query.emplace(piece.substr(0, equals), url_decode(piece.substr(equals + 1)));
        } else if (!piece.empty() && piece.front() == '!') {
            query.emplace(piece.substr(1), "0");
        } else {
            query.emplace(piece, "1");
        }
    }
    return query;
}

std::string url_decode(const std::string& text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        decoded.push_back(text[i]);
    }
    return decoded;
}

}  // namespace mirlec::ztEngine
