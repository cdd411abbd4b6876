/*
 * Keeps a process-wide registry of resource modules and answers lookups of their string lists,
 * dialog descriptions and identities. Registration stores a copy of the module's data, and its
 * handle is its index plus one, so InvalidResModule (0) never names a module. Each lookup holds
 * the registry mutex for its whole duration and copies the result out, so callers keep no
 * reference into the registry.
 */
#include "GSRoot/RS.hpp"

#include "GSRoot/detail/ResourceModules.hpp"

#include <mutex>

#include "Host/detail/HostLog.hpp"

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<RSModuleData> modules;  // handle = index + 1
    // The handle returned by the most recent registration, whether it added a module or replaced
    // one.
    GSResModule last = InvalidResModule;
};

Registry& GetRegistry() {
    // Built on first use, so a call made at any point in the process finds the registry
    // constructed.
    static Registry registry;
    return registry;
}

const RSModuleData* FindLocked(Registry& r, GSResModule module) {
    // A handle of 0, a negative one, or one beyond the count maps to null. For example, with two
    // modules, handle 2 is modules[1] and handle 3 is unknown.
    if (module <= 0 || static_cast<std::size_t>(module) > r.modules.size()) return nullptr;
    return &r.modules[static_cast<std::size_t>(module) - 1];
}

template <typename T>
const T* FindById(const std::vector<T>& items, GSResID id) {
    // Linear scan; when ids repeat, the first item with the id wins.
    for (const T& item : items) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

}  // namespace

GSResModule vhost::RegisterResourceModule(const RSModuleData& data) {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    for (std::size_t i = 0; i < r.modules.size(); ++i) {
        // When the name is already registered, its data is replaced in place and keeps its handle,
        // so handles are never reused or removed.
        if (r.modules[i].name == data.name) {
            r.modules[i] = data;
            r.last = static_cast<GSResModule>(i + 1);
            return r.last;
        }
    }
    r.modules.push_back(data);
    r.last = static_cast<GSResModule>(r.modules.size());
    return r.last;
}

GSResModule vhost::FindResourceModule(const std::string& name) {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    for (std::size_t i = 0; i < r.modules.size(); ++i) {
        if (r.modules[i].name == name) return static_cast<GSResModule>(i + 1);
    }
    return InvalidResModule;
}

GSResModule vhost::LastResourceModule() {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    return r.last;
}

bool RSGetIndString(GS::UniString* string, GSResID resId, Int32 index, GSResModule module) {
    if (string == nullptr || vhost::TakeInjectedFailure("RSGetIndString") != NoError) return false;
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    const RSModuleData* data = FindLocked(r, module);
    const RSStringList* list = data == nullptr ? nullptr : FindById(data->stringLists, resId);
    // Indices count from 1, so index 1 is items[0]. Index 0, negative indices and indices past the
    // end fail and leave the string untouched.
    if (list == nullptr || index < 1 || static_cast<std::size_t>(index) > list->items.size()) {
        return false;
    }
    *string = GS::UniString(list->items[static_cast<std::size_t>(index) - 1], CC_UTF8);
    return true;
}

Int32 RSGetStringListCount(GSResID resId, GSResModule module) {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    const RSModuleData* data = FindLocked(r, module);
    const RSStringList* list = data == nullptr ? nullptr : FindById(data->stringLists, resId);
    // -1 marks an unknown module or list, which keeps an empty list (0) distinguishable.
    return list == nullptr ? -1 : static_cast<Int32>(list->items.size());
}

bool RSGetDialogDescription(RSDialogDescription* description, GSResID resId, GSResModule module) {
    if (description == nullptr || vhost::TakeInjectedFailure("RSGetDialogDescription") != NoError) {
        return false;
    }
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    const RSModuleData* data = FindLocked(r, module);
    const RSDialogDescription* found = data == nullptr ? nullptr : FindById(data->dialogs, resId);
    if (found == nullptr) return false;
    *description = *found;
    return true;
}

bool RSGetModuleIdentity(RSModuleIdentity* identity, GSResID resId, GSResModule module) {
    if (identity == nullptr) return false;
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    const RSModuleData* data = FindLocked(r, module);
    const RSModuleIdentity* found = nullptr;
    // RSFirstIdentity asks for the module's first identity whatever its id; any other value is
    // matched by id.
    if (data != nullptr && resId == RSFirstIdentity) {
        found = data->identities.empty() ? nullptr : &data->identities.front();
    } else if (data != nullptr) {
        found = FindById(data->identities, resId);
    }
    if (found == nullptr) return false;
    *identity = *found;
    return true;
}
