/*
 * Puts typed getters and setters behind one variant type, so that a property can be read and set
 * without knowing its type. Set compares before it calls the setter, and it does not publish the
 * changed event itself.
 */
#include "toolkit/base/property.h"

MaybeError Property::Set(const PropertyValue& value) {
    if (!set_) return Error(L"read-only property");
    // Variants holding different types are unequal, so a value of the wrong type gets past this
    // test and is refused by the typed setter.
    if (get_() == value) return std::nullopt;
    return set_(value);
}

Property newBoolProperty(std::function<bool()> get, std::function<MaybeError(bool)> set, Event* changed) {
    return Property([get] { return PropertyValue(get()); },
                    [set](const PropertyValue& v) -> MaybeError {
                        if (!std::holds_alternative<bool>(v)) return Error(L"bool value required");
                        return set(std::get<bool>(v));
                    },
                    changed);
}

Property newReadOnlyBoolProperty(std::function<bool()> get, Event* changed) {
    return Property([get] { return PropertyValue(get()); }, nullptr, changed);
}

Property newStringProperty(std::function<std::wstring()> get, std::function<MaybeError(const std::wstring&)> set,
                           Event* changed) {
    return Property([get] { return PropertyValue(get()); },
                    [set](const PropertyValue& v) -> MaybeError {
                        const auto* s = std::get_if<std::wstring>(&v);
                        if (!s) return Error(L"string value required");
                        return set(*s);
                    },
                    changed);
}
