#pragma once

#include <mutex>
#include <string>
#include <unordered_set>

namespace Mirlec::Json {

// The texts of the keys made at run time, one copy per distinct text. A process-wide service
// (mirlec::shared::Singleton), released with the others when the add-on is unloaded: the add-on's
// own records name their members with literals, so a key made at run time is held only by what
// the add-on drops before that.
class KeyTable {
public:
    // NUL-terminated UTF-8 equal to `text`, alive as long as this table.
    const char* Intern(const std::string& text);

private:
    std::mutex mutex_;
    std::unordered_set<std::string> texts_;
};

}  // namespace Mirlec::Json
