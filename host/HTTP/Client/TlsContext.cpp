#include "HTTP/Client/TlsContext.hpp"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "HTTP/HTTPException.hpp"

namespace HTTP::Client {

namespace ssl = boost::asio::ssl;

namespace {

std::string FromEnvironmentOr(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' ? std::string(value) : std::string(fallback);
}

// True when the folder holds at least one OpenSSL hash link ("<8 hex digits>.<n>").
bool HoldsHashLinks(const std::string& folder) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() >= 10 && name[8] == '.' && name.find_first_not_of("0123456789abcdef") == 8)
            return true;
    }
    return false;
}

// The system's trusted authorities: the hashed directory, read one certificate at a time when a
// chain needs it. Only a system without such a directory (or one told to use a file through
// SSL_CERT_FILE) has its bundle file parsed, once for the process.
void TrustSystemAuthorities(SSL_CTX* context) {
    X509_STORE* store = SSL_CTX_get_cert_store(context);
    const std::string folder =
        FromEnvironmentOr(X509_get_default_cert_dir_env(), X509_get_default_cert_dir());
    const bool hashed = HoldsHashLinks(folder);
    if (hashed) {
        if (X509_LOOKUP* lookup = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir()))
            X509_LOOKUP_add_dir(lookup, folder.c_str(), X509_FILETYPE_PEM);
    }
    const char* fileOverride = std::getenv(X509_get_default_cert_file_env());
    if (!hashed || (fileOverride != nullptr && *fileOverride != '\0')) {
        const std::string file =
            FromEnvironmentOr(X509_get_default_cert_file_env(), X509_get_default_cert_file());
        if (X509_LOOKUP* lookup = X509_STORE_add_lookup(store, X509_LOOKUP_file()))
            X509_LOOKUP_load_file(lookup, file.c_str(), X509_FILETYPE_PEM);
    }
    // A machine without a system store still trusts the extra file.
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
            throw SecurityException(
                GS::UniString("cannot load the certificate authority file " + extraCaFile));
    }
    context->set_verify_mode(ssl::verify_peer);
    return context;
}

}  // namespace

std::shared_ptr<ssl::context> SharedTlsContext(const std::string& extraCaFile) {
    std::string key = extraCaFile;
    if (!extraCaFile.empty()) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(extraCaFile, ec);
        const auto time = std::filesystem::last_write_time(extraCaFile, ec);
        key += "|" + std::to_string(size) + "|" + std::to_string(time.time_since_epoch().count());
    }
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<ssl::context>> contexts;
    std::lock_guard lock(mutex);
    if (const auto found = contexts.find(key); found != contexts.end()) return found->second;
    auto context = MakeContext(extraCaFile);
    if (contexts.size() >= 16) contexts.clear();
    contexts.emplace(key, context);
    return context;
}

}  // namespace HTTP::Client
