/*
 * Builds the bytes of a multipart body: text escaped for a header's quoted value, the closing
 * delimiter, and one memory handle joining the text before the file, the file's bytes and the text
 * after it. HandleGuard releases the handle it holds when it goes out of scope.
 */
#include "Pellaro/MultipartBody.hpp"

#include "GSRoot/MemoryManager.hpp"

namespace mirlec::services::multipart {

std::string HeaderText(const GS::UniString& text) {
    std::string out;
    // Works on the UTF-8 bytes, so a name like a"b becomes a%22b and cannot end the quoted value
    // early or start a new header line.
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

GSHandle Body::Build() const {
    // With no file the handle holds only the two texts, e.g. prefix 120 and suffix 40 bytes give
    // 160.
    const GSSize fileSize = file != nullptr ? BMGetHandleSize(file) : 0;
    const GSSize total =
        static_cast<GSSize>(prefix.size()) + fileSize + static_cast<GSSize>(suffix.size());
    GSHandle handle = BMAllocateHandle(total, 0, 0);
    // The caller owns the returned handle; nullptr means the allocation failed.
    if (handle == nullptr) return nullptr;
    char* at = *handle;
    BNCopyMemory(at, prefix.data(), static_cast<GSSize>(prefix.size()));
    at += prefix.size();
    if (fileSize > 0) {
        BNCopyMemory(at, *file, fileSize);
        at += fileSize;
    }
    BNCopyMemory(at, suffix.data(), static_cast<GSSize>(suffix.size()));
    return handle;
}

HandleGuard::~HandleGuard() {
    if (handle != nullptr) BMKillHandle(&handle);
}

}  // namespace mirlec::services::multipart
