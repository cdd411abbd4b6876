/*
 * Holds the installed window manager weakly behind one mutex, so Install and Installed may run on
 * any thread.
 */
#include "Windows/IWindowManager.hpp"

#include <mutex>

namespace mirlec::controllers {

namespace {

std::mutex installedMutex;
std::weak_ptr<IWindowManager>& InstalledManager() {
    static std::weak_ptr<IWindowManager> manager;
    return manager;
}

}  // namespace

std::shared_ptr<IWindowManager> IWindowManager::Installed() {
    std::lock_guard lock(installedMutex);
    // Gives null once the owner has released the manager, with no uninstall call needed.
    return InstalledManager().lock();
}

void IWindowManager::Install(const std::shared_ptr<IWindowManager>& manager) {
    std::lock_guard lock(installedMutex);
    InstalledManager() = manager;
}

}  // namespace mirlec::controllers
