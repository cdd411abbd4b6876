#include "Json/Key.hpp"

#include <mutex>
#include <string>
#include <unordered_set>

namespace Mirlec::Json {

const char* Key::Intern(const std::string& text) {
    // Never freed: keys made at run time are few (a record's key never changes), and a key must
    // outlive every record that holds it.
    static std::mutex* const mutex = new std::mutex;
    static auto* const texts = new std::unordered_set<std::string>;
    const std::lock_guard lock(*mutex);
    return texts->insert(text).first->c_str();
}

}  // namespace Mirlec::Json
