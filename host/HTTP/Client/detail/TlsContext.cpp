#include "HTTP/Client/detail/TlsContext.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "HTTP/HTTPException.hpp"

namespace HTTP::Client::detail {

namespace {

using SessionPtr = std::unique_ptr<SSL_SESSION, decltype(&SSL_SESSION_free)>;

// Sessions by origin, each handed out at most once. Lives until the process ends.
class SessionKeeper {
public:
    static SessionKeeper& Instance() {
        static auto* const keeper = new SessionKeeper;
        return *keeper;
    }

    // Where a connection holds the origin its sessions belong to.
    const int originSlot = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);

    void Keep(const std::string& origin, SessionPtr session) {
        std::lock_guard lock(mutex_);
        if (byOrigin_.size() >= 64) byOrigin_.clear();
        byOrigin_.insert_or_assign(origin, std::move(session));
    }
    SessionPtr Take(const std::string& origin) {
        std::lock_guard lock(mutex_);
        auto node = byOrigin_.extract(origin);
        return node.empty() ? SessionPtr(nullptr, &SSL_SESSION_free) : std::move(node.mapped());
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        byOrigin_.clear();
    }

private:
    std::mutex mutex_;
    std::map<std::string, SessionPtr> byOrigin_;
};

// OpenSSL hands over each session the server issues; a copy is kept, since a connection closed
// without a TLS goodbye leaves its own session marked as not to be resumed.
int OnNewSession(SSL* ssl, SSL_SESSION* issued) {
    SessionKeeper& keeper = SessionKeeper::Instance();
    const void* origin = SSL_get_ex_data(ssl, keeper.originSlot);
    if (origin != nullptr && SSL_SESSION_is_resumable(issued) == 1) {
        if (SessionPtr copy{SSL_SESSION_dup(issued), &SSL_SESSION_free})
            keeper.Keep(*static_cast<const std::string*>(origin), std::move(copy));
    }
    return 0;
}

// What names one set of authorities: the extra file's path, size and time of change.
std::string AuthoritiesOf(const std::string& extraCaFile) {
    if (extraCaFile.empty()) return {};
    std::error_code ec;
    const auto size = std::filesystem::file_size(extraCaFile, ec);
    const auto changed = std::filesystem::last_write_time(extraCaFile, ec);
    return extraCaFile + "|" + std::to_string(size) + "|" +
           std::to_string(changed.time_since_epoch().count());
}

// Trusts the authorities of a PEM file. What each one's extensions say is worked out here, before
// any handshake sees it: handshakes on several threads would otherwise all work it out on the
// same shared certificate.
bool TrustFile(X509_STORE* store, const std::string& file) {
    const std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_file(file.c_str(), "r"), &BIO_free);
    if (!in) return false;
    int trusted = 0;
    while (X509* authority = PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr)) {
        X509_check_purpose(authority, -1, 0);
        if (X509_STORE_add_cert(store, authority) == 1) ++trusted;
        X509_free(authority);
    }
    ERR_clear_error();  // the end of the file reads as an error
    return trusted > 0;
}

std::shared_ptr<boost::asio::ssl::context> NewContext(const std::string& extraCaFile) {
    namespace ssl = boost::asio::ssl;
    auto made = std::make_shared<ssl::context>(ssl::context::tls_client);
    SSL_CTX* native = made->native_handle();
    SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
    made->set_options(ssl::context::default_workarounds | ssl::context::no_compression);
    boost::system::error_code ec;
    made->set_default_verify_paths(ec);  // a machine without a system store still has the file
    if (!extraCaFile.empty() && !TrustFile(SSL_CTX_get_cert_store(native), extraCaFile))
        throw SecurityException(
            GS::UniString("cannot load the certificate authority file " + extraCaFile, CC_UTF8));
    made->set_verify_mode(ssl::verify_peer);
    SSL_CTX_set_session_cache_mode(native,
                                   SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(native, OnNewSession);
    return made;
}

}  // namespace

std::shared_ptr<boost::asio::ssl::context> SharedTlsContext(const std::string& extraCaFile) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<boost::asio::ssl::context>> made;
    const std::string key = AuthoritiesOf(extraCaFile);
    std::lock_guard lock(mutex);
    auto& slot = made[key];
    if (!slot) slot = NewContext(extraCaFile);
    return slot;
}

std::string SessionOrigin(const std::string& extraCaFile, const std::string& host,
                          const std::string& port) {
    return AuthoritiesOf(extraCaFile) + "\n" + host + "\n" + port;
}

void ResumeSessions(SSL* ssl, const std::string* origin) {
    SessionKeeper& keeper = SessionKeeper::Instance();
    SSL_set_ex_data(ssl, keeper.originSlot, const_cast<std::string*>(origin));
    if (const SessionPtr kept = keeper.Take(*origin)) SSL_set_session(ssl, kept.get());
}

void ForgetTlsSessions() {
    SessionKeeper::Instance().Clear();
}

}  // namespace HTTP::Client::detail
