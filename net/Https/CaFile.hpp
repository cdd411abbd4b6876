#pragma once

#include <string>

namespace mirlec::network {

// The company's extra certificate authority file (a UTF-8 path), as the TLS context sees it from
// outside the TLS library. Neither needs the TLS library, so both run under Wine too.

// What changes when the file's content changes: its size and a hash of its bytes, or the same
// mark for every file that cannot be read. A renewed file is thus taken without a restart, even
// one of the same size written within the second of the last look.
std::string CaFileStamp(const std::string& file);

// The report for a file the TLS library would not load, naming the file and why: it does not
// exist, cannot be read (a folder, or held by another program), is empty, or is no PEM
// certificate.
std::string CaFileLoadFailure(const std::string& file);

}  // namespace mirlec::network
