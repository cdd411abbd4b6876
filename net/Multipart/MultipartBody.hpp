#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"
#include "Https/BodyPiece.hpp"

namespace mirlec::network::multipart {

// The fixed boundary of every body the service receives from this client.
inline constexpr const char* ContentType =
    "multipart/form-data; boundary=-----------------------------28947758029299";
inline constexpr const char* Delimiter = "-------------------------------28947758029299";

// A text that goes into a part's header line: CR, LF and double quotes are percent-encoded
// (as browsers do for form-data names), so the text can neither end the line nor the quoted
// value it stands in.
std::string HeaderText(const GS::UniString& text);

// A multipart body: text before the file, at most one file's bytes, text after it. It is sent as
// those three pieces in order, the file's bytes straight from the caller's handle, so the file is
// never copied.
class Body {
public:
    void Text(const std::string& text) { (fileSet ? suffix : prefix) += text; }
    void File(GSConstHandle handle) {
        file = handle;
        fileSet = true;
    }
    void Closing();

    // The pieces to send, in order; they point into this body and the file's handle.
    std::vector<HttpsBodyPiece> Pieces() const;
    std::uint64_t Size() const;

private:
    std::string prefix;
    GSConstHandle file = nullptr;
    bool fileSet = false;
    std::string suffix;
};

}  // namespace mirlec::network::multipart
