/*
 * Builds the wire form of a multipart body: HeaderText percent-encodes CR, LF and double quotes
 * for a header line, and Closing appends the final delimiter. Pieces and Size both count the
 * prefix, then the file handle's bytes, then the suffix, in that order.
 */
#include "Multipart/MultipartBody.hpp"

#include "GSRoot/MemoryManager.hpp"

namespace mirlec::network::multipart {

std::string HeaderText(const GS::UniString& text) {
    std::string out;
    for (const char c : text.ToUtf8()) {
        switch (c) {
            case '\r':
                out += "%0D";
                break;
            case '\n':
                out += "%0A";
                break;
            case '"':
                out += "%22";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void Body::Closing() {
    Text(std::string("\r\n") + Delimiter + "--\r\n");
}

std::vector<HttpsBodyPiece> Body::Pieces() const {
    std::vector<HttpsBodyPiece> pieces;
    pieces.push_back({prefix.data(), prefix.size()});
    const GSSize fileSize = file != nullptr ? BMGetHandleSize(file) : 0;
    // A null or empty handle adds no piece, which leaves two pieces; Size counts the same bytes,
    // so the two always agree.
    if (fileSize > 0) pieces.push_back({*file, static_cast<std::size_t>(fileSize)});
    pieces.push_back({suffix.data(), suffix.size()});
    return pieces;
}

std::uint64_t Body::Size() const {
    const GSSize fileSize = file != nullptr ? BMGetHandleSize(file) : 0;
    return prefix.size() + static_cast<std::uint64_t>(fileSize) + suffix.size();
}

}  // namespace mirlec::network::multipart
