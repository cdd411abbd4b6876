#pragma once

#include <cstdio>

#include "GSRoot/Definitions.hpp"
#include "InputOutput/FileSystem.hpp"
#include "InputOutput/Location.hpp"

namespace IO {

// A file on a location. Opening for writing does not empty the file; SetDataLength does.
// An injected failure of Open, Close, GetDataLength, SetDataLength or Flush is answered after
// the work is done, so only a caller that checks the answer notices it.
class File {
public:
    // Assumed: file reads and writes.
    enum OpenMode : Int32 { ReadMode = 0, WriteMode = 1, ReadWriteMode = 2, AppendMode = 3 };

    explicit File(const Location& location) : location_(location) {}
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { CloseStream(); }

    // Assumed: file reads and writes.
    GSErrCode Open(OpenMode mode, AccessDeniedTreatment treatment);

    GSErrCode Close();

    // Assumed: file reads and writes.
    bool IsOpen() const { return stream_ != nullptr; }

    GSErrCode GetDataLength(UInt64* length) const;

    // Assumed: file reads and writes.
    GSErrCode SetDataLength(UInt64 length);

    GSErrCode ReadBin(char* destination, USize count, USize* read = nullptr);
    GSErrCode WriteBin(const char* source, USize count, USize* written = nullptr);
    GSErrCode Flush();
    GSErrCode ClearWriteProtection();

private:
    GSErrCode CloseStream();

    Location location_;
    std::FILE* stream_ = nullptr;
};

}  // namespace IO
