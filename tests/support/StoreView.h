#pragma once
// The program's settings store as another program (the hivekeep tool) sees it, for tests that
// plant values or check what the program wrote.

#include <hivekeep/Registry.h>
#include <settings/StoredValue.h>

#include <optional>
#include <string>

namespace kestrin::testing {

using hivekeep::RootKeys;

/// The settings store as another program (the hivekeep tool) sees it.
struct StoreView {
    static hivekeep::Variant get(const char* name, RootKeys root = RootKeys::HKEY_CURRENT_USER,
                                 const std::string& key = settings::kKeyPath)
    {
        hivekeep::Registry reg;
        return reg.GetSetting(root, key, name);
    }
    /// The value's stored type (REG_SZ 1, REG_DWORD 4), or nothing when it is missing.
    static std::optional<int32_t> type(const char* name)
    {
        hivekeep::Registry reg;
        hivekeep::StoredValue v;
        if (reg.query(RootKeys::HKEY_CURRENT_USER, settings::kKeyPath, name, v) != hivekeep::Status::Ok)
            return std::nullopt;
        return v.type;
    }
    static void put(const char* name, const hivekeep::Variant& value, int32_t type)
    {
        hivekeep::Registry reg;
        reg.SaveSetting(RootKeys::HKEY_CURRENT_USER, settings::kKeyPath, name, value, type);
    }
    static size_t valueCount()
    {
        hivekeep::Registry reg;
        hivekeep::KeyListing listing;
        reg.list(RootKeys::HKEY_CURRENT_USER, settings::kKeyPath, listing);
        return listing.values.size();
    }
};

}  // namespace kestrin::testing
