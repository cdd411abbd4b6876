#pragma once

#include "Https/HttpsConnection.hpp"
#include "Https/HttpsMessage.hpp"
#include "Https/IdlePool.hpp"

// Kept HTTPS connections by origin; each client keeps its own pool.
using HttpsConnectionPool = mirlec::network::IdlePool<HttpsConnection>;

// Sends `message` and reads its answer: over a connection of `pool` to the same origin (host,
// port, trusted authorities) when one is kept and nothing arrived on it since its last answer,
// else over a new one, which goes into the pool when the server keeps it. A request safe to
// repeat whose write fails on a kept connection is sent once more over a new one. The message is
// checked first, and refused (failure Refused) without a connection when its host has
// characters no host name has ("invalid host"), its target blanks or controls ("invalid request
// target"), its method is not a token ("invalid method"), or a field's name is not a token, its
// value holds CR, LF or NUL, or it names a field the exchange writes itself: Host,
// Content-Length, Transfer-Encoding ("invalid header field"), or a body piece has a length and
// no bytes ("invalid body"). An empty host is refused with an empty text.
HttpsAnswer ExchangeOverTls(const HttpsMessage& message, HttpsConnectionPool& pool);
