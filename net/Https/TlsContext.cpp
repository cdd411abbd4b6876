#include "Https/TlsContext.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Https/CaFile.hpp"
#include "Https/HttpsExceptions.hpp"
#include "Https/SystemRootCertificates.hpp"

namespace mirlec::network {

namespace ssl = boost::asio::ssl;

namespace {

// The system's root store, read into the context's store the first time a chain needs an issuer
// that the store does not hold yet: a peer whose chain ends at an authority already there (the
// extra file's) never pays for reading the system's store.
struct LazySystemStore {
    std::once_flag loaded;
};

// OpenSSL works out what a certificate's extensions say the first time a verification looks at
// them, and two handshakes verifying at once against the same authority would both do it on the
// shared certificate. Worked out here, while one thread holds the store, they are only read later.
void WorkOutExtensions(X509_STORE* store) {
    X509_STORE_lock(store);
    STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
    for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
        if (X509* certificate = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i)))
            X509_check_purpose(certificate, -1, 0);
    }
    X509_STORE_unlock(store);
}

void AddSystemRootCertificates(X509_STORE* store) {
    for (const auto& der : SystemRootCertificates()) {
        const unsigned char* at = der.data();
        X509* certificate = d2i_X509(nullptr, &at, static_cast<long>(der.size()));
        if (certificate == nullptr) continue;
        X509_STORE_add_cert(store, certificate);  // the store takes its own reference
        X509_free(certificate);
    }
    // Unreadable entries and ones the store holds already leave errors behind.
    ERR_clear_error();
}

int LazySystemStoreBySubject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name,
                             X509_OBJECT* ret) {
    auto* system = static_cast<LazySystemStore*>(X509_LOOKUP_get_method_data(lookup));
    if (system == nullptr || type != X509_LU_X509) return 0;
    std::call_once(system->loaded, [&] {
        AddSystemRootCertificates(X509_LOOKUP_get_store(lookup));
        WorkOutExtensions(X509_LOOKUP_get_store(lookup));
    });
    X509_STORE* store = X509_LOOKUP_get_store(lookup);
    int found = 0;
    X509_STORE_lock(store);
    // X509_OBJECT_retrieve_by_subject takes a non-const name in older headers.
    if (X509_OBJECT* object = X509_OBJECT_retrieve_by_subject(X509_STORE_get0_objects(store), type,
                                                              const_cast<X509_NAME*>(name))) {
        X509* certificate = X509_OBJECT_get0_X509(object);
        if (certificate != nullptr && X509_OBJECT_set1_X509(ret, certificate) == 1) {
            // The caller takes its own reference, as it does from the built-in lookups; the
            // store keeps the certificate alive.
            X509_free(certificate);
            found = 1;
        }
    }
    X509_STORE_unlock(store);
    return found;
}

void CountLazyLookups(int change);

void LazySystemStoreFree(X509_LOOKUP* lookup) {
    delete static_cast<LazySystemStore*>(X509_LOOKUP_get_method_data(lookup));
    CountLazyLookups(-1);
}

// The deferred lookup's method, made on first need; every store that uses it refers to it, so it
// is freed only once no lookup made from it is left (ReleaseTlsState). A context can outlive the
// table that made it (a kept connection holds one), so the lookups are counted, not the table.
struct LazyMethod {
    std::mutex mutex;
    X509_LOOKUP_METHOD* method = nullptr;
    int lookups = 0;
};

LazyMethod& LazySystemStoreMethodHolder() {
    static LazyMethod holder;
    return holder;
}

void CountLazyLookups(int change) {
    LazyMethod& holder = LazySystemStoreMethodHolder();
    std::lock_guard lock(holder.mutex);
    holder.lookups += change;
}

X509_LOOKUP_METHOD* LazySystemStoreMethod() {
    LazyMethod& holder = LazySystemStoreMethodHolder();
    std::lock_guard lock(holder.mutex);
    if (holder.method == nullptr) {
        holder.method = X509_LOOKUP_meth_new("system root store read on first need");
        if (holder.method != nullptr) {
            X509_LOOKUP_meth_set_get_by_subject(holder.method, LazySystemStoreBySubject);
            X509_LOOKUP_meth_set_free(holder.method, LazySystemStoreFree);
        }
    }
    return holder.method;
}

// Sessions the servers issued, by origin; each holds one reference.
struct SessionStore {
    std::mutex mutex;
    std::map<std::string, SSL_SESSION*> sessions;

    ~SessionStore() {
        for (auto& [key, kept] : sessions) SSL_SESSION_free(kept);
    }
};

SessionStore& Sessions() {
    static SessionStore store;
    return store;
}

// Where a connection keeps the origin its sessions belong to.
int OriginIndex() {
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// Called by OpenSSL for each session the server issues (after the handshake in TLS 1.2, with
// each ticket in TLS 1.3). A copy is kept: OpenSSL marks the connection's own session as not to
// be resumed when the connection ends without a TLS goodbye, which ours (closed at once) do.
int KeepSession(SSL* ssl, SSL_SESSION* issued) {
    const auto* origin = static_cast<const std::string*>(SSL_get_ex_data(ssl, OriginIndex()));
    if (origin == nullptr || SSL_SESSION_is_resumable(issued) != 1) return 0;
    SSL_SESSION* session = SSL_SESSION_dup(issued);
    if (session == nullptr) return 0;
    SessionStore& store = Sessions();
    SSL_SESSION* replaced = nullptr;
    {
        std::lock_guard lock(store.mutex);
        // A bound on the origins kept; the oldest are not worth tracking.
        if (store.sessions.size() >= 64 && !store.sessions.contains(*origin)) {
            for (auto& [key, kept] : store.sessions) SSL_SESSION_free(kept);
            store.sessions.clear();
        }
        SSL_SESSION*& slot = store.sessions[*origin];
        replaced = slot;
        slot = session;
    }
    if (replaced != nullptr) SSL_SESSION_free(replaced);
    return 0;  // the issued session stays the connection's alone
}

std::string AuthoritiesKey(const std::string& extraCaFile) {
    if (extraCaFile.empty()) return extraCaFile;
    return extraCaFile + "|" + CaFileStamp(extraCaFile);
}

std::shared_ptr<ssl::context> MakeContext(const std::string& extraCaFile) {
    auto context = std::make_shared<ssl::context>(ssl::context::tls_client);
    SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
    context->set_options(ssl::context::default_workarounds | ssl::context::no_compression);
    TrustSystemAuthorities(context->native_handle());
    if (!extraCaFile.empty()) {
        boost::system::error_code ec;
        context->load_verify_file(extraCaFile, ec);
        if (ec)
            throw mirlec::network::SecurityException(
                GS::UniString(CaFileLoadFailure(extraCaFile), CC_UTF8));
    }
    context->set_verify_mode(ssl::verify_peer);
    WorkOutExtensions(SSL_CTX_get_cert_store(context->native_handle()));
    // Client sessions are kept by origin (KeepSession), not in OpenSSL's own cache.
    SSL_CTX_set_session_cache_mode(context->native_handle(),
                                   SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(context->native_handle(), KeepSession);
    return context;
}

struct ContextTable {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<ssl::context>> contexts;
};

ContextTable& Contexts() {
    static ContextTable table;
    return table;
}

}  // namespace

std::shared_ptr<ssl::context> SharedTlsContext(const std::string& extraCaFile) {
    const std::string key = AuthoritiesKey(extraCaFile);
    ContextTable& table = Contexts();
    std::lock_guard lock(table.mutex);
    if (const auto found = table.contexts.find(key); found != table.contexts.end())
        return found->second;
    auto context = MakeContext(extraCaFile);
    if (table.contexts.size() >= 16) table.contexts.clear();
    table.contexts.emplace(key, context);
    return context;
}

void TrustSystemAuthorities(SSL_CTX* context) {
    X509_STORE* store = SSL_CTX_get_cert_store(context);
    X509_LOOKUP_METHOD* method = LazySystemStoreMethod();
    X509_LOOKUP* lookup = method != nullptr ? X509_STORE_add_lookup(store, method) : nullptr;
    if (lookup == nullptr) {
        AddSystemRootCertificates(store);  // without the deferred lookup, read now
        return;
    }
    X509_LOOKUP_set_method_data(lookup, new LazySystemStore);
    CountLazyLookups(1);
}

std::string SessionOrigin(const std::string& extraCaFile, const std::string& host,
                          const std::string& port) {
    return AuthoritiesKey(extraCaFile) + "\n" + host + "\n" + port;
}

void ResumeSessions(SSL* ssl, const std::string* origin) {
    SSL_set_ex_data(ssl, OriginIndex(), const_cast<std::string*>(origin));
    SessionStore& store = Sessions();
    SSL_SESSION* session = nullptr;
    {
        std::lock_guard lock(store.mutex);
        const auto found = store.sessions.find(*origin);
        if (found == store.sessions.end()) return;
        session = found->second;
        store.sessions.erase(found);
    }
    // A kept session goes to one connection only: OpenSSL changes the session a connection holds
    // while that connection reads (when new tickets come), so two connections must never hold the
    // same one at once; a TLS 1.3 ticket is meant for one use anyway. The server's new tickets
    // on this connection are kept for the next one.
    SSL_set_session(ssl, session);
    SSL_SESSION_free(session);
}

void ForgetTlsSessions() {
    SessionStore& store = Sessions();
    std::lock_guard lock(store.mutex);
    for (auto& [key, kept] : store.sessions) SSL_SESSION_free(kept);
    store.sessions.clear();
}

void ReleaseTlsState() {
    {
        ContextTable& table = Contexts();
        std::lock_guard lock(table.mutex);
        table.contexts.clear();
    }
    ForgetTlsSessions();
    // The method goes only when no store can refer to it any more; a context still held elsewhere
    // (by a kept connection, or one a table before this one made) keeps it: a small leak is better
    // than a store calling freed code.
    LazyMethod& holder = LazySystemStoreMethodHolder();
    std::lock_guard lock(holder.mutex);
    if (holder.lookups > 0) return;
    X509_LOOKUP_meth_free(holder.method);
    holder.method = nullptr;
}

}  // namespace mirlec::network
