#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ACAPI/Element.hpp"
#include "ACAPI/ElementRecord.hpp"
#include "ACAPI/Navigator.hpp"
#include "ACAPI/Notification.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/HashTable.hpp"
#include "GSRoot/UniString.hpp"
#include "Host/detail/CompactFields.hpp"
#include "Host/detail/LayoutData.hpp"
#include "Host/detail/LibraryStore.hpp"
#include "Host/detail/Materials.hpp"
#include "Host/detail/PlanWindow.hpp"
#include "Host/detail/PointInput.hpp"
#include "Host/detail/ProjectSettings.hpp"
#include "Host/detail/UndoLog.hpp"
#include "Host/detail/Window3D.hpp"

namespace vhost {

class AddOnRegistry;

// One element of the in-memory project. What element lists and lookups read comes first: the
// header and the filters' fields fill the first cache line, the IFC global id starts the second.
// Data only some elements have (a drawing's, a marker's) is kept out of line, so that a large
// model's elements stay close together.
struct Element {
    GS::Guid guid;
    API_ElemType type;
    Int32 layer = 1;
    Int16 story = 0;
    bool hiddenIn3D = false;       // the user hid it in the 3D window
    bool dependent = false;        // placed into another element (a door into its wall)
    GS::Guid database;             // the layout database it is placed in; null: the model
    InlineText ifcGlobalId;        // 22 characters; derived from the guid unless given
    std::optional<API_Box3D> box;  // its 3D body; none: nothing to draw
    bool sphere = false;           // the body is the sphere the box encloses, not the box
    // The user data's version, platform value and flags; hasUserData once any was stored.
    bool hasUserData = false;
    UInt16 userDataVersion = 0;
    UInt16 userDataPlatform = 0;
    GSFlags userDataFlags = 0;
    GS::UniString libraryPart;       // the library part an object is placed from; empty for others
    std::string userData;            // the add-on's bytes attached to the element
    std::string name;                // the name the project's script gives it; its colour follows
    OutOfLine<DrawingData> drawing;  // type 30
    OutOfLine<MarkerData> marker;    // types 25 and 33
    // An object's placement (ACAPI/ElementRecord.hpp): its library part index, origin, height
    // above its story, sizes, material, angle and further parameters.
    API_ObjectType object{};
    std::vector<API_AddParType> params;
};

// What a test or devhost gives to create an element; a null guid gets a new one.
struct ElementSpec {
    API_ElemTypeID type = API_ZombieElemID;
    Int32 layer = 1;
    Int16 story = 0;
    GS::UniString libraryPart;
    std::string name;
    std::string userData;
    GS::UniString ifcGlobalId;
    GS::Guid guid;
    std::optional<API_Box3D> box;
    bool sphere = false;
    bool hiddenIn3D = false;
    bool dependent = false;
    GS::Guid database;
    std::optional<DrawingData> drawing;
    std::optional<MarkerData> marker;
    // User data: stored when userData is not empty or a version is given.
    UInt16 userDataVersion = 0;
    UInt16 userDataPlatform = 0;
    API_ObjectType object{};
    std::vector<API_AddParType> params;
};

struct NavigatorItem {
    GS::Guid guid;
    API_NavigatorMapID mapId = 0;
    API_NavigatorItemTypeID itemType = API_UndefinedNavItem;
    GS::UniString name;
    std::string uiId;
    GS::Guid parent;  // null for a map's root
    std::vector<GS::Guid> children;
    GS::Guid database;          // a layout: its layout database (its own guid unless made without)
    Int16 floorNum = 0;         // a story: the story's index
    GS::Guid linkedGuid;        // a section or elevation: the marker it was cut from
    double paperWidth = 420.0;  // a layout: its paper in millimetres
    double paperHeight = 297.0;
    // A 3D view saved with a camera: opening it brings the 3D window back to this (none: opening
    // it leaves the 3D window as it is).
    std::optional<Window3D> saved3D;
};

// The current database: its kind and, for a layout, the layout's database (for the front window's
// own database of another kind, the view it shows).
struct DatabaseRef {
    API_DatabaseTypeID kind = APIWind_FloorPlanID;
    GS::Guid id;
};

struct IfcTranslator {
    Int32 id = 0;
    GS::UniString name;
};

// The front window: its kind and the navigator item whose view it shows (null: none).
struct FrontWindow {
    API_WindowTypeID kind = APIWind_FloorPlanID;
    GS::Guid view;
};

// The host's in-memory project, as far as the add-on's calls reach it: elements, selection and
// zoom, the front window, the 3D and plan windows, stories, geo-location and project file, the
// navigator maps and the IFC translators. Main thread only. Changes
// notify the add-on through the registry (new and deleted elements, selection, front window).
class Model {
public:
    explicit Model(AddOnRegistry& notifications);

    // The IFC global id the host gives an element: the guid's 128 bits in 22 characters of the
    // IFC base-64 alphabet.
    static GS::UniString IfcGlobalIdOf(const GS::Guid& guid);
    // The kind of a front window that shows a navigator item of this type.
    static API_WindowTypeID WindowKindOf(API_NavigatorItemTypeID itemType);

    // ---- Elements
    // Creates the element and tells the add-on's new-element handlers. Answers its guid; a null
    // guid when the guid it asks for is already used.
    GS::Guid AddElement(const ElementSpec& spec);
    // Deletes the element (it leaves the selection) and tells the element observer when the
    // element is observed. False for an unknown element.
    bool DeleteElement(const GS::Guid& guid);
    // Tells the element observer of a change (event 3 or 4) of an observed element.
    bool ChangeElement(const GS::Guid& guid, API_ElementDBEventID event);
    const Element* FindElement(const GS::Guid& guid) const;
    Element* FindElement(const GS::Guid& guid);
    std::vector<GS::Guid> ElementsOfType(const API_ElemType& type,
                                         API_ElemFilterFlags filter) const;
    // The elements carrying the IFC global id, in creation order.
    std::vector<GS::Guid> ElementsWithIfcGlobalId(const GS::UniString& ifcGlobalId) const;
    USize GetElementCount() const { return elements_.GetSize(); }
    // Every element in creation order.
    const GS::HashTable<GS::Guid, Element>& Elements() const { return elements_; }
    // The project's own identifier (its IFC project id comes from it).
    const GS::Guid& ProjectGuid() const { return projectGuid_; }
    void SetLayerShown(Int32 layer, bool shown);
    bool IsLayerShown(Int32 layer) const { return hiddenLayers_.count(layer) == 0; }
    // False for an unknown element, a box whose minimum exceeds its maximum or a value that is
    // not finite.
    bool SetElementBox(const GS::Guid& guid, const std::optional<API_Box3D>& box);
    bool SetElementStory(const GS::Guid& guid, Int16 story);
    bool SetHiddenIn3D(const GS::Guid& guid, bool hidden);
    // Shown in the 3D window: not hidden, on a shown layer and with a box.
    bool IsShownIn3D(const Element& element) const;
    // Inside the 3D window's cropped view (the element filter 0x80).
    bool IsInCroppedView(const Element& element) const;
    bool SetObserved(const GS::Guid& guid, bool observed, GSFlags flags = 0);
    bool IsObserved(const GS::Guid& guid) const { return observed_.count(guid) != 0; }
    // The flags the observer was attached with (0 when not observed).
    GSFlags ObserverFlags(const GS::Guid& guid) const;
    // A copy of the element as the user's copy-and-paste makes it: a new guid, the same type,
    // placement, box and user data; not observed, not selected. Tells the new-element handlers.
    // A null guid for an unknown element.
    GS::Guid CopyElement(const GS::Guid& guid);

    // ---- Selection and zoom
    const std::vector<GS::Guid>& Selection() const { return selection_; }
    void ClearSelection();
    void AddToSelection(const std::vector<GS::Guid>& guids);
    void RemoveFromSelection(const std::vector<GS::Guid>& guids);
    void ZoomToSelection();
    // Every zoom so far, each the selection it zoomed to.
    const std::vector<std::vector<GS::Guid>>& Zooms() const { return zooms_; }

    // ---- Front window and views
    const FrontWindow& GetFrontWindow() const { return front_; }
    // Tells the add-on (project event APINotify_ChangeWindow) when kind or view changes.
    void SetFrontWindow(API_WindowTypeID kind, const GS::Guid& view = GS::Guid());
    // Makes the navigator item's view the current one; a 3D view saved with a camera brings the
    // 3D window back to it. False for an unknown item.
    bool OpenView(const GS::Guid& item);
    // Saves the 3D window as it is now (camera, size, cutting planes) with the 3D view, as the
    // user's "save current view" does. False unless the item is a perspective or axonometry.
    bool Save3DView(const GS::Guid& item);
    // The current database: the front window's unless an add-on changed it since the front
    // window last changed.
    DatabaseRef GetCurrentDatabase() const;
    // False (nothing changes) for a layout database no layout has.
    bool ChangeCurrentDatabase(const DatabaseRef& database);
    // The layout whose database this is, or null.
    const NavigatorItem* FindLayoutOfDatabase(const GS::Guid& database) const;
    // Brings a window to the front as "CHWD" and "CDAT" do (ACAPI_Window_ChangeWindow): NoError
    // or the API error code. Recorded on the "view" channel.
    GSErrCode ChangeWindow(API_WindowTypeID kind, const GS::Guid& view, Int32 storyIndex);

    // ---- Navigator
    // The root item of a map (maps 1, 2 and 4 exist from the start; others on first use).
    GS::Guid NavigatorRoot(API_NavigatorMapID mapId);
    // Adds an item under the parent (null: the map's root). A null guid for an unknown parent.
    GS::Guid AddNavigatorItem(API_NavigatorMapID mapId, const GS::Guid& parent,
                              API_NavigatorItemTypeID itemType, const GS::UniString& name,
                              const std::string& uiId = std::string());
    const NavigatorItem* FindNavigatorItem(API_NavigatorMapID mapId, const GS::Guid& guid) const;
    const NavigatorItem* FindNavigatorItem(const GS::Guid& guid) const;  // in any map
    NavigatorItem* FindNavigatorItem(const GS::Guid& guid);

    // ---- Windows and project settings
    Window3D& Get3DWindow() { return window3D_; }
    const Window3D& Get3DWindow() const { return window3D_; }
    PlanWindow& GetPlanWindow() { return planWindow_; }
    const PlanWindow& GetPlanWindow() const { return planWindow_; }
    ProjectSettings& GetSettings() { return settings_; }
    ProcessWindowState& GetProcessWindow() { return processWindow_; }
    const ProjectSettings& GetSettings() const { return settings_; }

    // ---- Undoable commands, library, attributes, point input
    UndoLog& Undo() { return undo_; }
    LibraryStore& Library() { return library_; }
    Materials& GetMaterials() { return materials_; }
    PointInput& GetPointInput() { return pointInput_; }

    // ---- IFC translators (at start: "Coordination View 2.0", "General Export")
    const std::vector<IfcTranslator>& IfcTranslators() const { return translators_; }
    void SetIfcTranslators(const std::vector<GS::UniString>& names);
    const IfcTranslator* FindIfcTranslator(Int32 id) const;

private:
    void SelectionChanged();
    // Adds the element and enters it into the indexes.
    void Insert(const Element& element);

    // Takes the guid out of one of the index lists.
    static void Unlist(std::vector<GS::Guid>& list, const GS::Guid& guid);
    // The element at the cursor or just behind it when it has the guid; the cursor moves there.
    const Element* FindAtCursor(const GS::Guid& guid) const;
    // Puts the cursor on the element, found by its guid, in its type's list.
    void MoveCursorTo(const Element& element) const;

    // Where in its type's list the last lookup found its element. Whoever walks a type's listing
    // asks for the elements in that order, mostly each one a few times over: once such a walk
    // shows, looking at the cursor first reads the table in order, where the guid index would
    // cost a slot read in a random place for each element (out of cache in a large model). A
    // hint only: what it finds is checked against the guid. A copy starts without one. The
    // model, like the host's database, is used on the main thread only.
    struct TypeCursor {
        // Lookups in a row, each further into the table than the one before, that make a walk;
        // doubled, up to the longest, each time a walk followed ends.
        static constexpr int kClimbToFollow = 3;
        static constexpr int kLongestClimb = 256;

        TypeCursor() = default;
        TypeCursor(const TypeCursor&) {}
        TypeCursor& operator=(const TypeCursor&) {
            *this = TypeCursor();
            return *this;
        }
        TypeCursor& operator=(TypeCursor&&) = default;

        const std::vector<std::uint32_t>* places = nullptr;  // none: no walk followed
        std::size_t index = 0;
        const Element* last = nullptr;  // what the last lookup through the guid index found
        int climb = 0;
        int climbToFollow = kClimbToFollow;
    };

    AddOnRegistry& notifications_;
    GS::Guid projectGuid_ = GS::Guid::Generate();
    GS::HashTable<GS::Guid, Element> elements_;
    // The elements by type, as their places in elements_ (which keeps creation order): a listing
    // reads the elements one after the other without a lookup by guid. A deletion moves the
    // places behind it up one.
    std::unordered_map<API_ElemTypeID, std::vector<std::uint32_t>> byType_;
    mutable TypeCursor cursor_;
    // The elements by IFC global id, each list in creation order.
    std::unordered_map<std::string, std::vector<GS::Guid>> byIfcGlobalId_;
    std::map<GS::Guid, GSFlags> observed_;
    std::set<Int32> hiddenLayers_;
    std::vector<GS::Guid> selection_;
    std::vector<std::vector<GS::Guid>> zooms_;
    FrontWindow front_;
    std::optional<DatabaseRef> changedDatabase_;
    std::map<API_NavigatorMapID, GS::Guid> roots_;
    GS::HashTable<GS::Guid, NavigatorItem> navigator_;
    std::vector<IfcTranslator> translators_;
    Int32 nextTranslatorId_ = 1;
    Window3D window3D_;
    PlanWindow planWindow_;
    ProjectSettings settings_;
    ProcessWindowState processWindow_;
    UndoLog undo_;
    LibraryStore library_;
    Materials materials_;
    PointInput pointInput_;
};

}  // namespace vhost
