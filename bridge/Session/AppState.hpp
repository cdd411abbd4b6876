#pragma once

#include <memory>

#include "GSRoot/Definitions.hpp"

namespace mirlec::services {

// The one record of what the user is working on through the web pages.
//
// MINIMAL FOR NOW: only the issue-list page size that start-up sets. The hub, project, current
// view capture and the other session members arrive with the page bridge.
class AppState {
public:
    // The session state, created on first use. A new state takes the configured page size when
    // the configuration service holds one, else 25.
    static std::shared_ptr<AppState> GetInstance();
    // Drops the state (tests start from a process without one).
    static void ResetForTesting();

    // Issues per page of every issue-list request.
    Int32 IssuesPerPage = 25;
};

}  // namespace mirlec::services
