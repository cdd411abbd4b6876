#pragma once

#include <exception>
#include <string>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"

namespace GS {

// Root of the host's exception family. Carries a message and an integer error code.
class GSException : public std::exception {
public:
    GSException() = default;
    explicit GSException(const UniString& message, GSErrCode code = Error);
    GSException(const char* message, GSErrCode code = Error);

    const UniString& GetMessage() const { return message_; }
    GSErrCode GetID() const { return code_; }
    GSErrCode GetErrorCode() const { return code_; }
    const char* what() const noexcept override { return message_.ToUtf8().c_str(); }

private:
    UniString message_;
    GSErrCode code_ = Error;
};

class GeneralException : public GSException {
public:
    using GSException::GSException;
};

// Assumed: the host exception family.
class IllegalArgumentException : public GeneralException {
public:
    using GeneralException::GeneralException;
};

// Assumed: the host exception family.
class OutOfMemoryException : public GeneralException {
public:
    using GeneralException::GeneralException;
};

// A missing object where one is required.
class NullPointerException : public GeneralException {
public:
    using GeneralException::GeneralException;
};

// A checked down-cast to a class the object does not have. A programming error, so it stands
// outside the general family: handlers that catch GeneralException do not swallow it.
class ClassCastException : public GSException {
public:
    using GSException::GSException;
};

}  // namespace GS
