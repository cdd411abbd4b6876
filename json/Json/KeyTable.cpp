/*
 * Interns key texts; insert returns the stored copy for duplicates.
 */
#include "Json/KeyTable.hpp"

namespace Mirlec::Json {

const char* KeyTable::Intern(const std::string& text) {
    const std::lock_guard lock(mutex_);
    return texts_.insert(text).first->c_str();
}

}  // namespace Mirlec::Json
