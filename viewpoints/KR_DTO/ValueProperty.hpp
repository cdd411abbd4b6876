#pragma once

#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace KR_DTO {

// A named member holding one shared value of any type. Copies share the value.
class ValueProperty {
public:
    explicit ValueProperty(std::string name) : name(std::move(name)) {}

    // The value becomes a new shared text; the previous value is released.
    void SetString(const std::string& text) { Set(std::make_shared<std::string>(text)); }

    template <typename T>
    void Set(std::shared_ptr<T> newValue) {
        type = typeid(T);
        value = std::move(newValue);
    }

    // The value when it holds a T, else null.
    template <typename T>
    std::shared_ptr<T> Get() const {
        if (!value || type != std::type_index(typeid(T))) return nullptr;
        return std::static_pointer_cast<T>(value);
    }

    bool HasValue() const { return value != nullptr; }
    const std::string& GetName() const { return name; }

private:
    std::shared_ptr<void> value;
    std::string name;
    std::type_index type = typeid(void);
};

}  // namespace KR_DTO
