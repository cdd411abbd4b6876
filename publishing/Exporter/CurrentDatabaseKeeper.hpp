#pragma once

#include "ACAPI/Database.hpp"

namespace mirlec::publishing {

// Remembers the host's current database and makes it current again when it goes, whichever way
// the work that switched databases ends.
class CurrentDatabaseKeeper {
public:
    CurrentDatabaseKeeper() { known = ACAPI_Database_GetCurrentDatabase(&remembered) == NoError; }
    ~CurrentDatabaseKeeper() {
        if (known) ACAPI_Database_ChangeCurrentDatabase(&remembered);
    }
    CurrentDatabaseKeeper(const CurrentDatabaseKeeper&) = delete;
    CurrentDatabaseKeeper& operator=(const CurrentDatabaseKeeper&) = delete;

    // False when the host could not tell the current database.
    bool Known() const { return known; }

private:
    API_DatabaseInfo remembered{};
    bool known = false;
};

}  // namespace mirlec::publishing
