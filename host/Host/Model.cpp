/*
 * Holds the host's elements, navigator tree, selection, windows and IFC translators, and reports
 * changes through the add-on registry it is given. Elements sit in a table in insertion order,
 * indexed by type through lists of table positions and by IFC GlobalId through lists of GUIDs.
 * Insert and delete keep those indexes and a lookup cursor in step. The cursor lets a run of
 * FindElement calls that walks a type's elements in order be answered by checking the next entry
 * instead of a hash lookup. Window and database state decide which elements ElementsOfType
 * returns, and selection changes and new, changed and deleted elements raise notifications.
 */
#include "Host/detail/Model.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <unordered_set>
#include <utility>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/Notification.hpp"
#include "Host/detail/AddOnRegistry.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"

namespace vhost {

namespace {

API_Elem_Head HeadOf(const Element& element) {
    API_Elem_Head head;
    head.type = element.type;
    head.guid = GSGuid2APIGuid(element.guid);
    head.layer = element.layer;
    head.floorInd = element.story;
    return head;
}

// Not hidden, and not wholly on the cut-away side of one of the planes.
bool InsideCutPlanes(const Element& element, const std::vector<Geometry::PlaneEq>& planes) {
    // A hidden element never counts as inside.
    if (element.hiddenIn3D) return false;
    // With no planes, or no box to test, the element counts as inside.
    if (planes.empty() || !element.box) return true;
    const API_Box3D& b = *element.box;
    for (const Geometry::PlaneEq& plane : planes) {
        bool allCut = true;
        // The corner bits pick min or max on each axis. With the plane pa=1, pd=-10 (x above 10
        // cut away), x from 12 to 15 puts all eight corners on the cut side, so the element is
        // out; x from 8 to 15 keeps it.
        for (int corner = 0; corner < 8 && allCut; ++corner) {
            const Coord3D p{(corner & 1) ? b.xMax : b.xMin, (corner & 2) ? b.yMax : b.yMin,
                            (corner & 4) ? b.zMax : b.zMin};
            allCut = plane.pa * p.x + plane.pb * p.y + plane.pc * p.z + plane.pd > 0.0;
        }
        if (allCut) return false;
    }
    return true;
}

}  // namespace

Model::Model(AddOnRegistry& notifications) : notifications_(notifications) {
    for (API_NavigatorMapID map : {API_ProjectMap, API_PublicViewMap, API_LayoutMap}) {
        // Each of the three maps gets its root now, so later NavigatorRoot calls only look it up.
        NavigatorRoot(map);
    }
    // Translator ids come from nextTranslatorId_, so these two take the first ids.
    SetIfcTranslators({"Coordination View 2.0", "General Export"});
}

// Writes the 128-bit GUID as 22 base-64 digits, most significant first, six bits each. 22 × 6 =
// 132 and bits 128 to 131 read as zero, so the first digit is always 0 to 3.
GS::UniString Model::IfcGlobalIdOf(const GS::Guid& guid) {
    static const char alphabet[] =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
    const auto& bytes = guid.GetBytes();
    // Bit n of the 128-bit number, bit 0 the lowest bit of the last byte.
    auto bit = [&](int n) { return n < 128 ? (bytes[15 - n / 8] >> (n % 8)) & 1 : 0; };
    std::string text;
    for (int digit = 21; digit >= 0; --digit) {
        int value = 0;
        for (int b = 5; b >= 0; --b) value = value * 2 + bit(digit * 6 + b);
        text += alphabet[value];
    }
    return GS::UniString(text);
}

API_WindowTypeID Model::WindowKindOf(API_NavigatorItemTypeID itemType) {
    switch (itemType) {
        case API_PerspectiveNavItem:
        case API_AxonometryNavItem:
            return APIWind_3DModelID;
        case API_LayoutNavItem:
            return APIWind_LayoutID;
        case API_SectionNavItem:
        case API_ElevationNavItem:
            return APIWind_SectionID;
        default:
            return APIWind_FloorPlanID;
    }
}

GS::Guid Model::AddElement(const ElementSpec& spec) {
    Element element;
    // A null GUID in the spec means one is generated. A GUID already present refuses the whole
    // add, answering a null GUID and raising no notification.
    element.guid = spec.guid.IsNull() ? GS::Guid::Generate() : spec.guid;
    if (elements_.ContainsKey(element.guid)) return GS::Guid();
    element.type.typeID = spec.type;
    element.layer = spec.layer;
    element.story = spec.story;
    element.libraryPart = spec.libraryPart;
    element.name = spec.name;
    element.userData = spec.userData;
    element.ifcGlobalId =
        spec.ifcGlobalId.IsEmpty() ? IfcGlobalIdOf(element.guid) : spec.ifcGlobalId;
    element.box = spec.box;
    element.sphere = spec.sphere;
    element.hiddenIn3D = spec.hiddenIn3D;
    element.dependent = spec.dependent;
    element.database = spec.database;
    element.drawing = spec.drawing;
    element.marker = spec.marker;
    element.userDataVersion = spec.userDataVersion;
    element.userDataPlatform = spec.userDataPlatform;
    // An element counts as having user data if it has bytes or a non-zero version.
    element.hasUserData = !spec.userData.empty() || spec.userDataVersion != 0;
    element.object = spec.object;
    element.params = spec.params;
    Insert(element);

    API_NotifyElementType event;
    event.notifID = APINotifyElement_New;
    event.elemHead = HeadOf(element);
    // Delivered after Insert, so a handler can already find the element.
    notifications_.DeliverNewElement(event);
    return element.guid;
}

bool Model::DeleteElement(const GS::Guid& guid) {
    const Element* element = FindElement(guid);
    if (element == nullptr) return false;
    // The event is built, and observation read, before anything is removed, since both need the
    // element's entry.
    API_NotifyElementType event;
    event.notifID = APINotifyElement_Delete;
    event.elemHead = HeadOf(*element);
    const bool observed = IsObserved(guid);
    Unlist(byIfcGlobalId_[element->ifcGlobalId.ToUtf8()], guid);
    std::vector<std::uint32_t>& ofType = byType_[element->type.typeID];
    // Finds the deleted element's slot in its type list by comparing the key at each stored
    // position.
    const auto place = std::find_if(ofType.begin(), ofType.end(), [&](std::uint32_t p) {
        return (elements_.begin() + p)->first == guid;
    });
    const std::uint32_t deleted = *place;
    ofType.erase(place);
    // Positions and addresses change with the delete, so the cursor is dropped.
    cursor_ = TypeCursor();
    elements_.Delete(guid);
    for (auto& [typeId, places] : byType_) {
        for (std::uint32_t& p : places) {
            // Every stored position above the removed one shifts down by one, matching a table
            // that closes the gap and keeps order. A list holding 3 and 9 becomes 3 and 8 when
            // position 5 goes.
            if (p > deleted) --p;
        }
    }
    observed_.erase(guid);
    // Removing the element from the selection fires its own notification, before the delete event.
    RemoveFromSelection({guid});
    // Only observed elements report their deletion.
    if (observed) notifications_.DeliverElementEvent(event);
    return true;
}

bool Model::ChangeElement(const GS::Guid& guid, API_ElementDBEventID eventId) {
    const Element* element = FindElement(guid);
    if (element == nullptr) return false;
    // An unobserved element still counts as changed; it just raises no event.
    if (!IsObserved(guid)) return true;
    API_NotifyElementType event;
    event.notifID = eventId;
    event.elemHead = HeadOf(*element);
    notifications_.DeliverElementEvent(event);
    return true;
}

const Element* Model::FindElement(const GS::Guid& guid) const {
    // A hit at the cursor skips the hash lookup.
    if (const Element* listed = FindAtCursor(guid)) return listed;
    const Element* element = elements_.GetPtr(guid);
    if (element == nullptr) return nullptr;
    // Lookups climbing through the table are a walk in listing order: the cursor follows it.
    // Any other order never pays for placing the cursor.
    if (element != cursor_.last) {
        // Climbing means this element's address lies above the last one found. A lower address
        // resets the run of climbs to 0, and a repeat of the last element leaves it as it is.
        const bool climbing = std::less<const Element*>()(cursor_.last, element);
        cursor_.climb = climbing ? cursor_.climb + 1 : 0;
        cursor_.last = element;
    }
    // After climbToFollow climbs in a row, the cursor is placed on this element's type list, so
    // the next lookups try FindAtCursor first.
    if (cursor_.climb >= cursor_.climbToFollow) MoveCursorTo(*element);
    return element;
}
Element* Model::FindElement(const GS::Guid& guid) {
    return const_cast<Element*>(std::as_const(*this).FindElement(guid));
}

const Element* Model::FindAtCursor(const GS::Guid& guid) const {
    if (cursor_.places == nullptr) return nullptr;
    // Only the current entry and the next are tried: a walk either repeats the current element or
    // steps to the next one.
    const std::vector<std::uint32_t>& places = *cursor_.places;
    const std::size_t end = std::min(places.size(), cursor_.index + 2);
    for (std::size_t i = cursor_.index; i < end; ++i) {
        const auto& [key, element] = *(elements_.begin() + places[i]);
        if (key == guid) {
            // The walk goes on: the next one starts following it at once.
            if (i != cursor_.index) cursor_.climbToFollow = TypeCursor::kClimbToFollow;
            cursor_.index = i;
            return &element;
        }
    }
    // The walk ended (a type's list is done), or it was none: lookups that only climb through
    // the table must climb the longer before the cursor follows them again.
    cursor_.places = nullptr;
    cursor_.climb = 0;
    // Each miss doubles the climbs needed: a threshold t becomes the smaller of 2t and
    // kLongestClimb.
    cursor_.climbToFollow = std::min(2 * cursor_.climbToFollow, TypeCursor::kLongestClimb);
    return nullptr;
}

void Model::MoveCursorTo(const Element& element) const {
    // An element whose type has no list leaves the cursor unset.
    const auto ofType = byType_.find(element.type.typeID);
    if (ofType == byType_.end()) {
        cursor_.places = nullptr;
        return;
    }
    // The places ascend, and so do the elements' addresses in the table: no element is read.
    const std::vector<std::uint32_t>& places = ofType->second;
    const auto at = std::lower_bound(places.begin(), places.end(), &element,
                                     [this](std::uint32_t place, const Element* sought) {
                                         return &(elements_.begin() + place)->second < sought;
                                     });
    cursor_.places = &places;
    // The element is in this list, so lower_bound lands on its own entry.
    cursor_.index = static_cast<std::size_t>(at - places.begin());
}

void Model::Insert(const Element& element) {
    cursor_ = TypeCursor();  // the table may move
    elements_.Add(element.guid, element);
    // The new element is the table's last entry, so each type list stays in ascending position
    // order, which MoveCursorTo's binary search needs.
    byType_[element.type.typeID].push_back(static_cast<std::uint32_t>(elements_.GetSize() - 1));
    byIfcGlobalId_[element.ifcGlobalId.ToUtf8()].push_back(element.guid);
}

void Model::Unlist(std::vector<GS::Guid>& list, const GS::Guid& guid) {
    // Removes the first match only; Insert lists each GUID once under its GlobalId.
    const auto it = std::find(list.begin(), list.end(), guid);
    if (it != list.end()) list.erase(it);
}

std::vector<GS::Guid> Model::ElementsOfType(const API_ElemType& type,
                                            API_ElemFilterFlags filter) const {
    std::vector<GS::Guid> result;
    const DatabaseRef current = GetCurrentDatabase();
    // A layout without a database (its window in front) holds nothing.
    if (current.kind == APIWind_LayoutID && current.id.IsNull()) return result;
    // Outside layouts the database compared is the null GUID, so only elements without a database
    // match. In a layout, only elements of that layout's database match.
    const GS::Guid database = current.kind == APIWind_LayoutID ? current.id : GS::Guid();
    const auto ofType = byType_.find(type.typeID);
    if (ofType == byType_.end()) return result;
    // A null classification matches every classification, just as APIVarId_Generic matches every
    // variation.
    const bool anyClassification = IsNullAPIGuid(type.classificationID);
    // The cut planes are fetched once for the whole scan, and only when the cropped-view filter is
    // asked for.
    const std::vector<Geometry::PlaneEq> cutPlanes = (filter & APIFilt_IsInCroppedView) != 0
                                                         ? window3D_.ActiveCutPlanes()
                                                         : std::vector<Geometry::PlaneEq>();
    result.reserve(ofType->second.size());
    // Results follow insertion order, the order of the type's position list.
    for (const std::uint32_t place : ofType->second) {
        const Element& element = (elements_.begin() + place)->second;
        if (element.database != database) continue;
        if (type.variationID != APIVarId_Generic && element.type.variationID != type.variationID) {
            continue;
        }
        if (!anyClassification && element.type.classificationID != type.classificationID) {
            continue;
        }
        if ((filter & APIFilt_OnVisLayer) != 0 && !IsLayerShown(element.layer)) continue;
        if ((filter & APIFilt_IsIndependent) != 0 && element.dependent) continue;
        if ((filter & APIFilt_IsInCroppedView) != 0 && !InsideCutPlanes(element, cutPlanes)) {
            continue;
        }
        result.push_back(element.guid);
    }
    return result;
}

std::vector<GS::Guid> Model::ElementsWithIfcGlobalId(const GS::UniString& ifcGlobalId) const {
    const auto it = byIfcGlobalId_.find(ifcGlobalId.ToUtf8());
    // Answers every element sharing the GlobalId, in insertion order, or an empty list.
    return it == byIfcGlobalId_.end() ? std::vector<GS::Guid>() : it->second;
}

void Model::SetLayerShown(Int32 layer, bool shown) {
    if (shown) {
        hiddenLayers_.erase(layer);
    } else {
        hiddenLayers_.insert(layer);
    }
}

bool Model::SetElementBox(const GS::Guid& guid, const std::optional<API_Box3D>& box) {
    Element* element = FindElement(guid);
    if (element == nullptr) return false;
    if (box) {
        // A box with a NaN or infinite coordinate, or with a min above its max such as xMin 5 and
        // xMax 2, is refused and the old box stays. An empty optional clears the box.
        for (double v : {box->xMin, box->yMin, box->zMin, box->xMax, box->yMax, box->zMax}) {
            if (!std::isfinite(v)) return false;
        }
        if (box->xMin > box->xMax || box->yMin > box->yMax || box->zMin > box->zMax) return false;
    }
    element->box = box;
    return true;
}

bool Model::SetElementStory(const GS::Guid& guid, Int16 story) {
    Element* element = FindElement(guid);
    if (element == nullptr) return false;
    element->story = story;
    return true;
}

bool Model::SetHiddenIn3D(const GS::Guid& guid, bool hidden) {
    Element* element = FindElement(guid);
    if (element == nullptr) return false;
    element->hiddenIn3D = hidden;
    return true;
}

bool Model::IsShownIn3D(const Element& element) const {
    // An element without a box is never shown in 3D.
    return !element.hiddenIn3D && IsLayerShown(element.layer) && element.box.has_value();
}

bool Model::IsInCroppedView(const Element& element) const {
    return InsideCutPlanes(element, window3D_.ActiveCutPlanes());
}

bool Model::SetObserved(const GS::Guid& guid, bool observed, GSFlags flags) {
    // Unknown elements cannot be observed. New flags replace any earlier flags for the element.
    if (FindElement(guid) == nullptr) return false;
    if (observed) {
        observed_[guid] = flags;
    } else {
        observed_.erase(guid);
    }
    return true;
}

GSFlags Model::ObserverFlags(const GS::Guid& guid) const {
    const auto it = observed_.find(guid);
    // Unobserved elements report 0 flags.
    return it == observed_.end() ? 0 : it->second;
}

GS::Guid Model::CopyElement(const GS::Guid& guid) {
    const Element* original = FindElement(guid);
    if (original == nullptr) return GS::Guid();
    Element copy = *original;
    // The copy gets a new GUID and a GlobalId derived from it. Observation is keyed by GUID, so it
    // is not copied.
    copy.guid = GS::Guid::Generate();
    copy.ifcGlobalId = IfcGlobalIdOf(copy.guid);
    Insert(copy);
    API_NotifyElementType event;
    event.notifID = APINotifyElement_New;
    event.elemHead = HeadOf(copy);
    notifications_.DeliverNewElement(event);
    return copy.guid;
}

void Model::ClearSelection() {
    if (selection_.empty()) return;
    selection_.clear();
    SelectionChanged();
}

void Model::AddToSelection(const std::vector<GS::Guid>& guids) {
    bool changed = false;
    // A set of the current selection lets duplicates, in the input or already selected, be
    // skipped, while selection_ keeps first-added order.
    std::unordered_set<GS::Guid> selected(selection_.begin(), selection_.end());
    for (const GS::Guid& guid : guids) {
        if (!selected.insert(guid).second) continue;
        selection_.push_back(guid);
        changed = true;
    }
    // One notification per call, and only if something was added.
    if (changed) SelectionChanged();
}

void Model::RemoveFromSelection(const std::vector<GS::Guid>& guids) {
    const auto before = selection_.size();
    std::erase_if(selection_, [&](const GS::Guid& g) {
        return std::find(guids.begin(), guids.end(), g) != guids.end();
    });
    // Notifies only if at least one GUID was actually removed.
    if (selection_.size() != before) SelectionChanged();
}

void Model::SelectionChanged() {
    API_Neig neig;
    // The notification names the first selected element, and an empty selection sends a default
    // neig. Element types within range map to neig ids by offset from APINeig_FirstElemKind.
    if (!selection_.empty()) {
        const Element* element = FindElement(selection_.front());
        neig.guid = GSGuid2APIGuid(selection_.front());
        if (element != nullptr && element->type.typeID > API_ZombieElemID &&
            element->type.typeID <= API_LastElemTypeID) {
            neig.neigID = APINeig_FirstElemKind + element->type.typeID;
        }
    }
    notifications_.DeliverSelectionChange(neig);
}

void Model::ZoomToSelection() {
    // Records a copy of the selection as it is now.
    zooms_.push_back(selection_);
    Record(channel::View, "zoom to selection: " + std::to_string(selection_.size()) + " elements");
}

void Model::SetFrontWindow(API_WindowTypeID kind, const GS::Guid& view) {
    // Bringing a window to the front, even the one in front, makes its database current.
    changedDatabase_.reset();
    // Notifies only when the kind or the view changes.
    if (front_.kind == kind && front_.view == view) return;
    front_.kind = kind;
    front_.view = view;
    notifications_.FireProjectEvent(APINotify_ChangeWindow, 0);
}

bool Model::OpenView(const GS::Guid& itemGuid) {
    const NavigatorItem* item = FindNavigatorItem(itemGuid);
    if (item == nullptr || item->itemType == API_UndefinedNavItem) return false;
    Record(channel::View, "open view: " + item->name.ToUtf8());
    // The saved 3D state is restored before the window switch is notified.
    if (item->saved3D) window3D_ = *item->saved3D;
    SetFrontWindow(WindowKindOf(item->itemType), itemGuid);
    return true;
}

bool Model::Save3DView(const GS::Guid& itemGuid) {
    NavigatorItem* item = FindNavigatorItem(itemGuid);
    // Only perspective and axonometry views save 3D state.
    if (item == nullptr ||
        (item->itemType != API_PerspectiveNavItem && item->itemType != API_AxonometryNavItem)) {
        return false;
    }
    item->saved3D = window3D_;
    return true;
}

DatabaseRef Model::GetCurrentDatabase() const {
    // An explicit database change wins until the next SetFrontWindow.
    if (changedDatabase_) return *changedDatabase_;
    DatabaseRef ref;
    ref.kind = front_.kind;
    ref.id = front_.view;
    if (front_.kind == APIWind_LayoutID) {
        const NavigatorItem* layout = FindNavigatorItem(front_.view);
        // The layout's database, which is null when the layout was made without one.
        ref.id = layout != nullptr ? layout->database : GS::Guid();
    }
    return ref;
}

bool Model::ChangeCurrentDatabase(const DatabaseRef& database) {
    DatabaseRef ref = database;
    if (ref.kind == APIWind_LayoutID) {
        // A layout database needs a non-null id belonging to an existing layout.
        if (ref.id.IsNull() || FindLayoutOfDatabase(ref.id) == nullptr) return false;
    } else if (ref.kind == APIWind_FloorPlanID || ref.kind == APIWind_3DModelID ||
               ref.kind == APIWind_SectionID) {
        // The other accepted window kinds keep no id.
        ref.id = GS::Guid();
    } else {
        // Any other kind is refused, and changedDatabase_ stays as it was.
        return false;
    }
    changedDatabase_ = ref;
    Record(channel::View, "database: " + std::to_string(ref.kind) +
                              (ref.id.IsNull() ? "" : " " + ref.id.ToUniString().ToUtf8()));
    return true;
}

const NavigatorItem* Model::FindLayoutOfDatabase(const GS::Guid& database) const {
    if (database.IsNull()) return nullptr;
    for (const auto& [guid, item] : navigator_) {
        if (item.itemType == API_LayoutNavItem && item.database == database) return &item;
    }
    return nullptr;
}

GSErrCode Model::ChangeWindow(API_WindowTypeID kind, const GS::Guid& view, Int32 storyIndex) {
    if (view.IsNull() && kind == APIWind_FloorPlanID) {
        // The range is checked before the cast: 40000 gives APIERR_BADINDEX rather than wrapping
        // to a negative story.
        if (storyIndex < INT16_MIN || storyIndex > INT16_MAX ||
            settings_.FindStory(static_cast<Int16>(storyIndex)) == nullptr) {
            return APIERR_BADINDEX;
        }
        settings_.SetActiveStory(static_cast<Int16>(storyIndex));
        Record(channel::View, "window: floor plan, story " + std::to_string(storyIndex));
        SetFrontWindow(APIWind_FloorPlanID);
        return NoError;
    }
    if (view.IsNull() && kind == APIWind_3DModelID) {
        Record(channel::View, "window: 3D");
        SetFrontWindow(APIWind_3DModelID);
        return NoError;
    }
    // When a view is given, floor plan and 3D included, the item's window kind must match kind.
    const NavigatorItem* item = FindNavigatorItem(view);
    if (item == nullptr || item->itemType == API_UndefinedNavItem ||
        WindowKindOf(item->itemType) != kind) {
        return APIERR_BADWINDOW;
    }
    Record(channel::View, "window: " + item->name.ToUtf8());
    SetFrontWindow(kind, view);
    return NoError;
}

GS::Guid Model::NavigatorRoot(API_NavigatorMapID mapId) {
    // Roots are created once per map and then reused.
    const auto it = roots_.find(mapId);
    if (it != roots_.end()) return it->second;
    NavigatorItem root;
    root.guid = GS::Guid::Generate();
    root.mapId = mapId;
    navigator_.Add(root.guid, root);
    roots_.emplace(mapId, root.guid);
    return root.guid;
}

GS::Guid Model::AddNavigatorItem(API_NavigatorMapID mapId, const GS::Guid& parent,
                                 API_NavigatorItemTypeID itemType, const GS::UniString& name,
                                 const std::string& uiId) {
    // A null parent means the map's root.
    const GS::Guid parentGuid = parent.IsNull() ? NavigatorRoot(mapId) : parent;
    NavigatorItem* parentItem = navigator_.GetPtr(parentGuid);
    // A parent in another map is refused with a null GUID.
    if (parentItem == nullptr || parentItem->mapId != mapId) return GS::Guid();
    NavigatorItem item;
    item.guid = GS::Guid::Generate();
    item.mapId = mapId;
    item.itemType = itemType;
    item.name = name;
    item.uiId = uiId;
    item.parent = parentGuid;
    // A layout's database starts as its own GUID.
    if (itemType == API_LayoutNavItem) item.database = item.guid;
    parentItem->children.push_back(item.guid);
    navigator_.Add(item.guid, item);
    return item.guid;
}

const NavigatorItem* Model::FindNavigatorItem(API_NavigatorMapID mapId,
                                              const GS::Guid& guid) const {
    const NavigatorItem* item = navigator_.GetPtr(guid);
    // An item from another map answers null.
    return item != nullptr && item->mapId == mapId ? item : nullptr;
}

const NavigatorItem* Model::FindNavigatorItem(const GS::Guid& guid) const {
    return navigator_.GetPtr(guid);
}

NavigatorItem* Model::FindNavigatorItem(const GS::Guid& guid) {
    return navigator_.GetPtr(guid);
}

void Model::SetIfcTranslators(const std::vector<GS::UniString>& names) {
    translators_.clear();
    // Ids keep rising across calls. If the counter starts at n, the constructor's two translators
    // get n and n+1 and a later one-name call gets n+2, so the id of a replaced translator is
    // never reused.
    for (const GS::UniString& name : names) translators_.push_back({nextTranslatorId_++, name});
}

const IfcTranslator* Model::FindIfcTranslator(Int32 id) const {
    for (const IfcTranslator& t : translators_) {
        if (t.id == id) return &t;
    }
    return nullptr;
}

}  // namespace vhost
