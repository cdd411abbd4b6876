/*
 * Builds the bulk PATCH body by hand. Write feeds each member, in a fixed order, to a local
 * OperationList. The list turns every member that has a value into a "replace" PatchRequest whose
 * path is the member's key, writes it into a rapidjson object with the caller's allocator and
 * appends it to one array. That array becomes the "Operations" member, and Read does nothing.
 */
#include "Models/Requests/PatchBodies.hpp"

#include "Json/MemberRules.hpp"

namespace pellaro::models::requests::patch {

namespace {

using Mirlec::Json::Allocator;

class OperationList {
public:
    OperationList(Allocator& allocator, bool writeUnset)
        : allocator_(allocator), writeUnset_(writeUnset) {}

    template <typename T>
    void AddValue(const Mirlec::Json::Property<T>& member) {
        // Unset members add no operation, so only the fields given a value reach the service.
        if (!member.HasValue()) return;
        PatchRequest<T> operation = Start<T>(member.GetKey());
        operation.value.Set(member.Get());
        Append(operation);
    }

    // The service takes the due date as the text the record layer writes for a date.
    void AddDate(const Mirlec::Json::Property<DateTime>& member) {
        if (!member.HasValue()) return;
        PatchRequest<GS::UniString> operation = Start<GS::UniString>(member.GetKey());
        // Because the date is written as a string, the operation is a PatchRequest of UniString
        // rather than of DateTime.
        operation.value.Set(Mirlec::Json::detail::WriteDateTime(member.Get()));
        Append(operation);
    }

    template <typename T>
    void AddList(const Mirlec::Json::ArrayProperty<T>& member) {
        // An empty list adds no operation, so this path never replaces a list with an empty one.
        if (member.IsEmpty()) return;
        PatchRequest<T> operation = Start<T>(member.GetKey());
        operation.values.Set(member.Items());
        Append(operation);
    }

    rapidjson::Value& Array() { return operations_; }

private:
    template <typename T>
    static PatchRequest<T> Start(const Mirlec::Json::Key& path) {
        PatchRequest<T> operation;
        operation.op.Set("replace");
        // The member's key is already a JSON Pointer. For example, StatusId set to 3 gives op
        // "replace", path "/StatusId" and value 3.
        operation.path.Set(path.ToUniString());
        return operation;
    }

    template <typename T>
    void Append(const PatchRequest<T>& operation) {
        rapidjson::Value object(rapidjson::kObjectType);
        operation.Write(object, allocator_, writeUnset_);
        operations_.PushBack(object, allocator_);
    }

    Allocator& allocator_;
    bool writeUnset_;
    rapidjson::Value operations_{rapidjson::kArrayType};
};

}  // namespace

void PatchIssuesOperations::Read(const rapidjson::Value&) {}

void PatchIssuesOperations::Write(rapidjson::Value& object, Mirlec::Json::Allocator& allocator,
                                  bool writeUnset) const {
    if (!object.IsObject()) return;
    OperationList operations(allocator, writeUnset);
    operations.AddValue(AssignedToUserId);
    operations.AddDate(DueDate);
    operations.AddValue(Group);
    operations.AddList(LabelIds);
    operations.AddValue(PriorityId);
    operations.AddValue(PhaseId);
    operations.AddValue(StatusId);
    operations.AddList(TeamIds);
    operations.AddValue(TypeId);
    operations.AddValue(ZoneId);
    operations.AddList(CustomAttributes);
    // rapidjson's AddMember moves the array out, leaving the list's array null.
    object.AddMember("Operations", operations.Array(), allocator);
}

}  // namespace pellaro::models::requests::patch
