/*
 * Builds the exception from a message and an error code; a null C string becomes an empty message.
 */
#include "GSRoot/GSException.hpp"

namespace GS {

GSException::GSException(const UniString& message, GSErrCode code)
    : message_(message), code_(code) {}

GSException::GSException(const char* message, GSErrCode code)
    : message_(message != nullptr ? message : ""), code_(code) {}

}  // namespace GS
