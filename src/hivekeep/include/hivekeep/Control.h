/*
 * Wraps a reference-counted object, reached through a function table, in a C++ class that owns one
 * reference to it. The constructor gets the object from a class factory and the destructor
 * releases it. In between, the setting, key and enabled methods pack their arguments into
 * HkVariant values and go through call(), which turns the result code into a bool.
 */
#pragma once

#include <hivekeep/Component.h>
#include <hivekeep/Registry.h>

#include <cstdint>
#include <string>
#include <type_traits>

namespace hivekeep {

/// A control "Hivekeep.Registry" created through the component entry points and called by
/// member identifier, as a program that places the control on a window does. Every call on a
/// control that could not be created yields nothing.
class Control {
public:
    Control()
    {
        HkClassFactory* factory = nullptr;
        // The factory is needed only to create the object, so it is released whether or not
        // CreateInstance worked. On failure m_object is put back to null, because the destructor
        // and call() take a non-null pointer for a live object.
        if (DllGetClassObject(HK_PROGID_REGISTRY, &factory) == HK_S_OK && factory) {
            if (factory->lpVtbl->CreateInstance(factory, &m_object) != HK_S_OK)
                m_object = nullptr;
            factory->lpVtbl->Release(factory);
        }
    }
    ~Control()
    {
        if (m_object)
            m_object->lpVtbl->Release(m_object);
    }
    // A copy would hold the same pointer without a reference of its own, and both destructors
    // would release it.
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    /// Whether the control exists.
    bool valid() const { return m_object != nullptr; }

    void SaveSetting(RootKeys rootKey, const std::string& keyPath, const std::string& keyName, const Variant& keyValue,
                     int32_t valueType)
    {
        HkVariant args[5] = {root(rootKey), text(keyPath), text(keyName), toHk(keyValue), number(valueType)};
        call(HK_DISPID_SAVESETTING, HK_INVOKE_METHOD, args, 5, nullptr);
    }

    Variant GetSetting(RootKeys rootKey, const std::string& keyPath, const std::string& keyName)
    {
        HkVariant args[3] = {root(rootKey), text(keyPath), text(keyName)};
        HkVariant result{};
        if (!call(HK_DISPID_GETSETTING, HK_INVOKE_METHOD, args, 3, &result))
            return {};
        // Text is copied out, with its length, before the result is cleared. A result of another
        // type leaves this as std::monostate.
        Variant out;
        if (result.vt == HK_VT_BSTR)
            out = std::string(result.str ? result.str : "", result.len);
        else if (result.vt == HK_VT_I4)
            out = result.lVal;
        HkVariantClear(&result);
        return out;
    }

    void DeleteSetting(RootKeys rootKey, const std::string& keyPath, const std::string& keyName)
    {
        HkVariant args[3] = {root(rootKey), text(keyPath), text(keyName)};
        call(HK_DISPID_DELETESETTING, HK_INVOKE_METHOD, args, 3, nullptr);
    }

    void DeleteKey(RootKeys rootKey, const std::string& keyPath)
    {
        HkVariant args[2] = {root(rootKey), text(keyPath)};
        call(HK_DISPID_DELETEKEY, HK_INVOKE_METHOD, args, 2, nullptr);
    }

    bool Enabled()
    {
        HkVariant result{};
        return call(HK_DISPID_ENABLED, HK_INVOKE_PROPERTYGET, nullptr, 0, &result) && result.lVal != 0;
    }

    void setEnabled(bool enabled)
    {
        HkVariant arg{HK_VT_BOOL, enabled ? -1 : 0, nullptr, 0};
        call(HK_DISPID_ENABLED, HK_INVOKE_PROPERTYPUT, &arg, 1, nullptr);
    }

private:
    // True for zero or positive result codes. Without an object the && stops before the
    // dereference, so the void methods do nothing, GetSetting gives std::monostate and Enabled
    // gives false.
    bool call(int32_t member, uint32_t flags, HkVariant* args, uint32_t count, HkVariant* result)
    {
        return m_object && m_object->lpVtbl->Invoke(m_object, member, flags, args, count, result) >= 0;
    }
    static HkVariant number(int32_t value) { return HkVariant{HK_VT_I4, value, nullptr, 0}; }
    // Goes through uint32_t to keep the bit pattern: HKEY_CURRENT_USER, 0x80000001, travels as
    // -2147483647.
    static HkVariant root(RootKeys rootKey) { return number(static_cast<int32_t>(static_cast<uint32_t>(rootKey))); }
    // Arguments are only read by the control, so borrowing the caller's text is safe.
    static HkVariant text(const std::string& value)
    {
        return HkVariant{HK_VT_BSTR, 0, const_cast<char*>(value.data()), value.size()};
    }
    static HkVariant toHk(const Variant& value)
    {
        return std::visit(
            [](const auto& v) -> HkVariant {
                using T = std::decay_t<decltype(v)>;
                // The branches compare exact types, so a bool goes out as HK_VT_BOOL with -1 or 0
                // and not as a number.
                if constexpr (std::is_same_v<T, std::string>)
                    return text(v);
                else if constexpr (std::is_same_v<T, int32_t>)
                    return number(v);
                else if constexpr (std::is_same_v<T, bool>)
                    return HkVariant{HK_VT_BOOL, v ? -1 : 0, nullptr, 0};
                else
                    return HkVariant{HK_VT_EMPTY, 0, nullptr, 0};
            },
            value);
    }

    HkRegistry* m_object = nullptr;
};

}  // namespace hivekeep
