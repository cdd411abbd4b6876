#pragma once

// Type-erased operations on every record class, by the name the record tables give it.

#include <functional>
#include <string>
#include <vector>

namespace modelstest {

struct RecordOps {
    std::string name;
    // The default record as JSON text; omitUnset false writes members without a value.
    std::function<std::string(bool omitUnset)> writeDefault;
    // The record read from the text of one object, written back with unset members left out.
    std::function<std::string(const std::string& text)> roundTrip;
    // The records read from the text of an array, written back as an array.
    std::function<std::string(const std::string& text)> roundTripArray;
};

const std::vector<RecordOps>& AllRecordOps();
// Throws std::out_of_range for a name that is not a record.
const RecordOps& OpsFor(const std::string& name);

}  // namespace modelstest
