// Compiles for Windows: a host exception's message is read after a header of the add-on's HTTPS
// code that brings in Boost.Asio, and with it <windows.h>, whose GetMessage macro would rename the
// call.
#include "GSRoot/GSException.hpp"
#include "Https/TlsContext.hpp"

GS::UniString Why(const GS::GSException& failure) {
    return failure.GetMessage();
}
