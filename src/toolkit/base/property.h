#pragma once
// Named values of a window that can be read and set by name.

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "base/error.h"
#include "toolkit/base/event.h"

using PropertyValue = std::variant<std::monostate, bool, std::int64_t, double, std::wstring>;

class Property {
public:
    using Getter = std::function<PropertyValue()>;
    using Setter = std::function<MaybeError(const PropertyValue&)>;

    // A read-only property has no setter. changed may be none.
    Property(Getter get, Setter set, Event* changed) : get_(std::move(get)), set_(std::move(set)), changed_(changed) {}

    PropertyValue Get() const { return get_(); }
    // "read-only property" without a setter; a value equal to the current
    // one (same type, equal value) changes nothing.
    MaybeError Set(const PropertyValue& value);
    bool ReadOnly() const { return !set_; }
    Event* Changed() const { return changed_; }

private:
    Getter get_;
    Setter set_;
    Event* changed_;
};

// A bool property over a getter and a setter; other value types are refused.
Property newBoolProperty(std::function<bool()> get, std::function<MaybeError(bool)> set, Event* changed);
Property newReadOnlyBoolProperty(std::function<bool()> get, Event* changed);
// A text property; other value types are refused.
Property newStringProperty(std::function<std::wstring()> get, std::function<MaybeError(const std::wstring&)> set,
                           Event* changed);
