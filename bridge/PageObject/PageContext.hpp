#pragma once

#include "GSRoot/UniString.hpp"
#include "Windows/IBrowserWindow.hpp"

namespace mirlec::controllers {

// What one page object knows of its page: the add-on's version text and the window the object
// belongs to. A handler that needs either takes `const PageContext&` as its first parameter;
// every other handler acts on process-wide services, whichever page calls it.
struct PageContext {
    GS::UniString version;
    // Outlives the object (the window's own browser control holds it); null in tests.
    ztWebEngine::IBrowserWindow* window = nullptr;
};

}  // namespace mirlec::controllers
