/*
 * Checks a request against the path and name rules, picks the store of its root key and runs the
 * request there, handing back a status. Each of the four roots has a store of its own, set up at
 * first use from a file path fixed when the control was made. Paths and names are checked before a
 * store is asked for, so a malformed request touches no file. GetSetting, SaveSetting and the two
 * Delete calls sit on top of the status-returning calls and drop the status.
 */
#include "KeyPath.h"
#include "Store.h"

#include <hivekeep/Registry.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace hivekeep {
namespace {

constexpr std::size_t RootCount = 4;

std::optional<std::size_t> rootIndex(RootKeys rootKey)
{
    // Unsigned subtraction lets one comparison refuse both sides: 0x80000002 gives 2, while a
    // value below 0x80000000 wraps to a huge number and fails the range check.
    const auto index = static_cast<uint32_t>(rootKey) - 0x80000000u;
    if (index >= RootCount)
        return std::nullopt;
    return index;
}

// Indexed by rootIndex, and part of the file names: reordering or renaming an entry would point a
// root at another file.
const char* const RootNames[RootCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS"};

// Decides both the folder in storeFile and the store's kind, and with it the file modes, so the
// two always agree.
bool isPerUser(RootKeys rootKey)
{
    return rootKey == RootKeys::HKEY_CLASSES_ROOT || rootKey == RootKeys::HKEY_CURRENT_USER;
}

// Unset, empty and relative values all come back as "", so callers need a single test before
// falling back.
std::string envFolder(const char* name)
{
    const char* value = std::getenv(name);
    // Relative folders in these variables are ignored, as the desktop's base-directory rules say.
    return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string userConfigFolder()
{
    std::string folder = envFolder("XDG_CONFIG_HOME");
    if (!folder.empty())
        return folder;
    std::string home = envFolder("HOME");
    if (home.empty())
        if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
            home = entry->pw_dir;
    return home + "/.config";
}

int32_t decodeDword(const std::string& bytes)
{
    uint32_t value = 0;
    // Lowest byte first in the store, so reading starts at the last one: 2A 01 00 00 gives 0x12A,
    // or 298. The caller must make sure there are four bytes.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    return static_cast<int32_t>(value);
}

std::string encodeDword(int32_t number)
{
    // Shifting the unsigned form keeps the bit pattern of negative numbers: -2 is stored as FE FF
    // FF FF.
    const auto value = static_cast<uint32_t>(number);
    std::string bytes(4, '\0');
    for (std::size_t i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
    return bytes;
}

}  // namespace

struct Registry::Impl {
    // Taken from the environment when the control is made, so that one handed to another
    // thread reads no environment there.
    std::array<std::string, RootCount> files;
    std::array<std::unique_ptr<detail::Store>, RootCount> stores;
    // The stores hold a pointer to this member, so a handler set later also reaches stores already
    // in use, and Impl must keep its address.
    NoticeHandler notice;
    bool enabled = true;

    // Null for an unknown root. Making a Store opens no file; that waits for its first operation.
    detail::Store* store(RootKeys rootKey)
    {
        const auto index = rootIndex(rootKey);
        if (!index)
            return nullptr;
        auto& store = stores[*index];
        if (!store)
            store = std::make_unique<detail::Store>(
                files[*index], isPerUser(rootKey) ? detail::Store::Kind::PerUser : detail::Store::Kind::System,
                &notice);
        return store.get();
    }

    // Nothing may escape to a caller of the control: any failure is just a status.
    template <class Op>
    Status guarded(RootKeys rootKey, Op&& op)
    {
        // Covers making the store as well as the operation, and an exception thrown by the notice
        // handler while a store is opened.
        try {
            detail::Store* s = store(rootKey);
            return s ? op(*s) : Status::Invalid;
        } catch (...) {
            return Status::Failed;
        }
    }
};

std::string Registry::storeFile(RootKeys rootKey)
{
    const auto index = rootIndex(rootKey);
    if (!index)
        return {};
    std::string folder;
    if (isPerUser(rootKey)) {
        folder = userConfigFolder() + "/hivekeep";
    } else {
        folder = envFolder("HIVEKEEP_SYSTEM_DIR");
        if (folder.empty())
            folder = "/var/lib/hivekeep";
    }
    return folder + "/" + RootNames[*index] + ".db";
}

Registry::Registry() : m_impl(std::make_unique<Impl>())
{
    // The reverse of rootIndex, so files[i] belongs to the root whose index is i.
    for (std::size_t i = 0; i < RootCount; ++i)
        m_impl->files[i] = storeFile(static_cast<RootKeys>(0x80000000u + i));
}
Registry::~Registry() = default;

bool Registry::Enabled() const { return m_impl->enabled; }
void Registry::setEnabled(bool enabled) { m_impl->enabled = enabled; }
int32_t Registry::Width() const { return SizeTwips; }
int32_t Registry::Height() const { return SizeTwips; }
void Registry::Resize(int32_t, int32_t) {}

void Registry::setNoticeHandler(NoticeHandler handler) { m_impl->notice = std::move(handler); }

Status Registry::save(RootKeys rootKey, const std::string& keyPath, const std::string& keyName, const Variant& keyValue,
                      int32_t valueType)
{
    const auto path = detail::splitKeyPath(keyPath);
    const auto* text = std::get_if<std::string>(&keyValue);
    // A string is checked whatever valueType says, so one that breaks the text rules is refused
    // even for a REG_DWORD, before any key is created.
    if (!path || !detail::isValidValueName(keyName) || (text && !detail::isValidText(*text)))
        return Status::Invalid;
    // As in the desktop store, the key is created first and a value that cannot be converted
    // (or a type other than the two) simply stores nothing.
    std::optional<detail::Store::Data> data;
    bool converted = true;
    if (valueType == REG_SZ) {
        if (auto asText = toText(keyValue))
            data = detail::Store::Data{REG_SZ, std::move(*asText)};
        else
            converted = false;
    } else if (valueType == REG_DWORD) {
        if (auto number = toDword(keyValue))
            data = detail::Store::Data{REG_DWORD, encodeDword(*number)};
        else
            converted = false;
    }
    // With data empty, setValue still creates the missing keys of the path and commits them.
    const Status status =
        m_impl->guarded(rootKey, [&](detail::Store& store) { return store.setValue(*path, keyName, data); });
    if (status != Status::Ok)
        return status;
    // Unlike the Invalid returned at the top, this one comes after the key was created.
    return converted && (valueType == REG_SZ || valueType == REG_DWORD) ? Status::Ok : Status::Invalid;
}

Status Registry::query(RootKeys rootKey, const std::string& keyPath, const std::string& keyName, StoredValue& out)
{
    const auto path = detail::splitKeyPath(keyPath);
    if (!path || !detail::isValidValueName(keyName))
        return Status::Invalid;
    // Reading creates nothing: a missing store file, key or value gives NotFound and leaves out as
    // it was.
    return m_impl->guarded(rootKey, [&](detail::Store& store) { return store.getValue(*path, keyName, out); });
}

Status Registry::removeValue(RootKeys rootKey, const std::string& keyPath, const std::string& keyName)
{
    const auto path = detail::splitKeyPath(keyPath);
    if (!path || !detail::isValidValueName(keyName))
        return Status::Invalid;
    return m_impl->guarded(rootKey, [&](detail::Store& store) { return store.deleteValue(*path, keyName); });
}

Status Registry::removeKey(RootKeys rootKey, const std::string& keyPath)
{
    const auto path = detail::splitKeyPath(keyPath);
    // The root has no row of its own to delete, so "" is refused.
    if (!path || path->empty())
        return Status::Invalid;
    // With false, a key that still has subkeys is kept and NotEmpty returned.
    return m_impl->guarded(rootKey, [&](detail::Store& store) { return store.deleteKey(*path, false); });
}

Status Registry::removeTree(RootKeys rootKey, const std::string& keyPath)
{
    const auto path = detail::splitKeyPath(keyPath);
    if (!path || path->empty())
        return Status::Invalid;
    // With true, the key, everything below it and their values go in one transaction.
    return m_impl->guarded(rootKey, [&](detail::Store& store) { return store.deleteKey(*path, true); });
}

Status Registry::list(RootKeys rootKey, const std::string& keyPath, KeyListing& out)
{
    // An empty path is fine here: it lists the root itself.
    const auto path = detail::splitKeyPath(keyPath);
    if (!path)
        return Status::Invalid;
    return m_impl->guarded(rootKey, [&](detail::Store& store) { return store.list(*path, out); });
}

void Registry::DeleteKey(RootKeys rootKey, const std::string& keyPath) { removeKey(rootKey, keyPath); }

void Registry::DeleteSetting(RootKeys rootKey, const std::string& keyPath, const std::string& keyName)
{
    removeValue(rootKey, keyPath, keyName);
}

void Registry::SaveSetting(RootKeys rootKey, const std::string& keyPath, const std::string& keyName,
                           const Variant& keyValue, int32_t valueType)
{
    save(rootKey, keyPath, keyName, keyValue, valueType);
}

// An empty Variant stands for a missing value, a failure and an unsupported type alike; query
// tells them apart.
Variant Registry::GetSetting(RootKeys rootKey, const std::string& keyPath, const std::string& keyName)
{
    StoredValue stored;
    if (query(rootKey, keyPath, keyName, stored) != Status::Ok)
        return {};
    if (stored.type == REG_SZ)
        return std::move(stored.data);
    // A number of the wrong length was not written by anyone who knew its kind.
    if (stored.type == REG_DWORD && stored.data.size() == 4)
        return decodeDword(stored.data);
    return {};
}

}  // namespace hivekeep
