/*
 * Interns run-time key texts in the process-wide KeyTable singleton.
 */
#include "Json/Key.hpp"

#include "Json/KeyTable.hpp"
#include "Shared/Singleton.hpp"

namespace Mirlec::Json {

const char* Key::Intern(const std::string& text) {
    return mirlec::shared::Singleton<KeyTable>::Get()->Intern(text);
}

}  // namespace Mirlec::Json
