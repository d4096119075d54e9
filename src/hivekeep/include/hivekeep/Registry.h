#pragma once

#include <hivekeep/Export.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace hivekeep {

/// The four roots of the store. The values are the handles the desktop store has always used
/// for them, so callers that pass them as plain numbers keep working.
enum class RootKeys : uint32_t {
    HKEY_CLASSES_ROOT = 0x80000000u,
    HKEY_CURRENT_USER = 0x80000001u,
    HKEY_LOCAL_MACHINE = 0x80000002u,
    HKEY_USERS = 0x80000003u,
};

/// The two kinds of value the control writes and reads.
enum KeyTypes : int32_t { REG_SZ = 1, REG_DWORD = 4 };

/// A value going in or coming out. std::monostate is "nothing"; results are only nothing,
/// text (UTF-8) or a 32-bit number.
using Variant = std::variant<std::monostate, std::string, int32_t, bool>;

/// Limits checked before anything is written; they are those of the desktop store this one
/// stands in for (names in bytes of UTF-8), plus a cap on text so one value cannot bloat the file.
inline constexpr std::size_t MaxKeyNameBytes = 255;
inline constexpr std::size_t MaxValueNameBytes = 16383;
inline constexpr std::size_t MaxKeyDepth = 512;
inline constexpr std::size_t MaxTextBytes = 1024 * 1024;

/// Outcome of the status-returning calls, for tools that must tell the user what happened.
/// The control's own methods never report anything.
enum class Status {
    Ok,
    NotFound,  ///< the key or value does not exist
    Invalid,   ///< refused up front: bad path, name, value or type
    NotEmpty,  ///< the key still has subkeys
    Failed,    ///< the store could not be opened, read or written (e.g. refused access)
};

/// One value as it lies in the store, of whatever kind another program may have written.
struct StoredValue {
    std::string name;
    int32_t type = 0;
    std::string data;  ///< raw bytes; REG_DWORD is 4 bytes little-endian
};

/// The direct contents of one key, names in the case they were created with.
struct KeyListing {
    std::vector<std::string> subKeys;
    std::vector<StoredValue> values;
};

/// Why a key path, value name or text would be refused before anything is written, as a phrase
/// for a message ("" when it is fine): empty names in a path, names or texts over the limits,
/// NULs, text that is not UTF-8.
HIVEKEEP_API std::string keyPathProblem(const std::string& keyPath);
HIVEKEEP_API std::string valueNameProblem(const std::string& keyName);
HIVEKEEP_API std::string textProblem(const std::string& text);

/// Text for REG_SZ: text as is, numbers in decimal, true "-1" and false "0" (true is -1 in the
/// store), nothing as "". No result for text that is not valid UTF-8 or holds a NUL.
HIVEKEEP_API std::optional<std::string> toText(const Variant& value);

/// Number for REG_DWORD: numbers as is, true -1, false and nothing 0, text that reads as a number
/// (spaces around, sign, decimals rounded half to even, "True"/"False") within 32 bits.
/// No result for anything else, including "".
HIVEKEEP_API std::optional<int32_t> toDword(const Variant& value);

/// The `Registry` control: reads, writes and deletes values in the settings store. Paths are
/// "\"-separated key names below a root; names match without regard to (ASCII) case and keep
/// the case they were created with. Every write is one transaction. Connections stay open for
/// the object's lifetime; one object is for one thread at a time.
class HIVEKEEP_API Registry {
public:
    Registry();
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    /// Deletes the key with its values. A key that still has subkeys is left alone, as the
    /// desktop store's own delete does.
    void DeleteKey(RootKeys rootKey, const std::string& keyPath);
    /// Deletes one value; "" is the key's unnamed value.
    void DeleteSetting(RootKeys rootKey, const std::string& keyPath, const std::string& keyName);
    /// Creates the key if needed and stores the value as REG_SZ or REG_DWORD; any other type
    /// creates the key only; a value that cannot be converted stores nothing.
    void SaveSetting(RootKeys rootKey, const std::string& keyPath, const std::string& keyName, const Variant& keyValue,
                     int32_t valueType);
    /// The stored text or number, or nothing when it is missing, of another kind or unreadable.
    Variant GetSetting(RootKeys rootKey, const std::string& keyPath, const std::string& keyName);

    /// Kept only as plain data for the form that holds the control; no effect on the methods.
    bool Enabled() const;
    void setEnabled(bool enabled);

    /// The control's fixed size in twips: every resize answers with 540 by 540.
    static constexpr int32_t SizeTwips = 540;
    int32_t Width() const;
    int32_t Height() const;
    void Resize(int32_t width, int32_t height);

    /// The same operations, saying what happened (for the tool and for registration).
    Status save(RootKeys rootKey, const std::string& keyPath, const std::string& keyName, const Variant& keyValue,
                int32_t valueType);
    Status query(RootKeys rootKey, const std::string& keyPath, const std::string& keyName, StoredValue& out);
    Status removeValue(RootKeys rootKey, const std::string& keyPath, const std::string& keyName);
    Status removeKey(RootKeys rootKey, const std::string& keyPath);
    /// Removes the key with everything below it.
    Status removeTree(RootKeys rootKey, const std::string& keyPath);
    /// Lists a key's subkeys and values ("" lists the root).
    Status list(RootKeys rootKey, const std::string& keyPath, KeyListing& out);

    /// Told, in a sentence for a person, when a damaged store file was set aside and a fresh
    /// one started, and when an open gave up on a store that another program held too long.
    /// The library itself prints nothing.
    using NoticeHandler = std::function<void(const std::string& message)>;
    void setNoticeHandler(NoticeHandler handler);

    /// The database file that holds a root: $XDG_CONFIG_HOME/hivekeep/ (else ~/.config/hivekeep/)
    /// for the per-user roots, $HIVEKEEP_SYSTEM_DIR (else /var/lib/hivekeep/) for the others.
    /// A control takes its files as it is made: a later change of the variables is for the
    /// next one.
    static std::string storeFile(RootKeys rootKey);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace hivekeep
