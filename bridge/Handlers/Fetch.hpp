#pragma once

// Page handler: an HTTP request a page has the add-on send for it.

#include "GSRoot/UniString.hpp"
#include "WebModels/PageAnswers.hpp"

namespace mirlec::services::WebIncommingInteractions {

// "fetch": sends the page's request with the add-on's User-Agent before the page's own header
// fields (the add-on's token is not added), follows up to 20 redirects, and answers the status,
// the answer's header fields (one entry per name) and its body. Any status is an answer.
//
// Refused before anything is sent, with GS::IllegalArgumentException (the page gets an empty
// value and the user a report): a text that is not the JSON of a request record, an address that
// is not https, a header name or value holding a line break or a zero character, a method that is
// not a text, a method other than GET, HEAD, POST, PUT, DELETE, OPTIONS and the WebDAV methods
// COPY, LOCK, MKCOL, MOVE, PROPFIND, PROPPATCH and UNLOCK (PATCH, CONNECT, TRACE and UNKNOWN
// among them). A request without a method, or with the empty one or null, is a GET. Redirects
// to another origin drop Authorization and Cookie (the host's HTTP module).
mirlec::webmodels::response::FetchRequest Fetch(const GS::UniString& requestJson);

}  // namespace mirlec::services::WebIncommingInteractions
