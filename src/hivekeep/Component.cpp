// The component face of the library: class factory, call by member identifier, registration.

#include <hivekeep/Component.h>
#include <hivekeep/Registry.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <new>
#include <string>

using hivekeep::RootKeys;
using hivekeep::Status;
using hivekeep::Variant;

namespace {

// Objects (instances and factory references) and locks alive; the library may go when both are 0.
std::atomic<long> g_objects{0};
// Locks taken through factoryLockServer. DllCanUnloadNow needs this and g_objects both at 0.
std::atomic<long> g_locks{0};

// refs starts at 1, so the caller of factoryCreateInstance already owns a reference and gives it
// back with one Release.
struct RegistryObject final : HkRegistry {
    std::atomic<uint32_t> refs{1};
    hivekeep::Registry registry;
};

// Valid only for pointers that came from factoryCreateInstance; the cast checks nothing at run
// time.
RegistryObject* object(HkRegistry* instance) { return static_cast<RegistryObject*>(instance); }

uint32_t instanceAddRef(HkRegistry* instance) { return ++object(instance)->refs; }

uint32_t instanceRelease(HkRegistry* instance)
{
    // The count is read once, from the decrement itself. Reading refs again could see another
    // thread's change, or memory that is already freed.
    const uint32_t left = --object(instance)->refs;
    if (left == 0) {
        delete object(instance);
        // Counted down after the delete, so DllCanUnloadNow does not report the library free while
        // the destructor is still running.
        --g_objects;
    }
    return left;
}

bool takeRoot(const HkVariant& v, RootKeys& out)
{
    if (v.vt != HK_VT_I4)
        return false;
    // Going through uint32_t keeps the bit pattern of a negative lVal: -2147483648 becomes
    // 0x80000000.
    out = static_cast<RootKeys>(static_cast<uint32_t>(v.lVal));
    return true;
}

// A null pointer with length 0 is the empty text; a null pointer with a length is refused. The
// length decides what is copied, so a NUL inside the text does not cut it short.
bool takeText(const HkVariant& v, std::string& out)
{
    if (v.vt != HK_VT_BSTR || (!v.str && v.len != 0))
        return false;
    out.assign(v.str ? v.str : "", v.len);
    return true;
}

bool takeValue(const HkVariant& v, Variant& out)
{
    switch (v.vt) {
    case HK_VT_EMPTY:
        out = std::monostate{};
        return true;
    case HK_VT_I4:
        out = v.lVal;
        return true;
    case HK_VT_BOOL:
        // Any non-zero number counts as true, not just -1.
        out = v.lVal != 0;
        return true;
    case HK_VT_BSTR: {
        std::string text;
        if (!takeText(v, text))
            return false;
        out = std::move(text);
        return true;
    }
    default:
        return false;
    }
}

// Hands a value to the caller. A value that is neither number nor text leaves the result alone,
// which is why instanceInvoke sets it to empty first. Without a result pointer the value is
// dropped and the call still succeeds.
HkResult putResult(const Variant& value, HkVariant* result)
{
    if (!result)
        return HK_S_OK;
    if (const auto* number = std::get_if<int32_t>(&value)) {
        *result = HkVariant{HK_VT_I4, *number, nullptr, 0};
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        // Taken with malloc because HkVariantClear gives it back with free. The terminator is
        // copied but not counted: "abc" takes 4 bytes and reports length 3.
        auto* copy = static_cast<char*>(std::malloc(text->size() + 1));
        if (!copy)
            return HK_E_OUTOFMEMORY;
        std::memcpy(copy, text->c_str(), text->size() + 1);
        *result = HkVariant{HK_VT_BSTR, 0, copy, text->size()};
    }
    return HK_S_OK;
}

// The 0 also means "no such method", and instanceInvoke relies on that. A method listed here must
// therefore take at least one argument.
uint32_t methodArgumentCount(int32_t member)
{
    switch (member) {
    case HK_DISPID_DELETEKEY:
        return 2;
    case HK_DISPID_DELETESETTING:
    case HK_DISPID_GETSETTING:
        return 3;
    case HK_DISPID_SAVESETTING:
        return 5;
    default:
        return 0;
    }
}

HkResult invokeEnabled(hivekeep::Registry& registry, uint32_t flags, HkVariant* args, uint32_t count, HkVariant* result)
{
    // Put is tested before get, so a call carrying both flags is a put.
    if (flags & HK_INVOKE_PROPERTYPUT) {
        if (count != 1)
            return HK_E_BADPARAMCOUNT;
        if (args[0].vt != HK_VT_BOOL && args[0].vt != HK_VT_I4)
            return HK_E_TYPEMISMATCH;
        registry.setEnabled(args[0].lVal != 0);
        return HK_S_OK;
    }
    if (flags & HK_INVOKE_PROPERTYGET) {
        if (count != 0)
            return HK_E_BADPARAMCOUNT;
        // True goes out as -1, the same number toDword gives for it.
        if (result)
            *result = HkVariant{HK_VT_BOOL, registry.Enabled() ? -1 : 0, nullptr, 0};
        return HK_S_OK;
    }
    return HK_E_MEMBERNOTFOUND;
}

HkResult invokeMethod(hivekeep::Registry& registry, int32_t member, HkVariant* args, uint32_t count, HkVariant* result)
{
    // Must stay ahead of the argument reads below, which index args without further bounds checks:
    // args[4] is touched only when the count is 5.
    if (count != methodArgumentCount(member))
        return HK_E_BADPARAMCOUNT;
    RootKeys root{};
    std::string path;
    std::string name;
    if (!takeRoot(args[0], root) || !takeText(args[1], path))
        return HK_E_TYPEMISMATCH;
    // Leaves before args[2] is read, since this method has just two arguments.
    if (member == HK_DISPID_DELETEKEY) {
        registry.DeleteKey(root, path);
        return HK_S_OK;
    }
    if (!takeText(args[2], name))
        return HK_E_TYPEMISMATCH;
    switch (member) {
    case HK_DISPID_DELETESETTING:
        registry.DeleteSetting(root, path, name);
        return HK_S_OK;
    case HK_DISPID_GETSETTING:
        return putResult(registry.GetSetting(root, path, name), result);
    // Only HK_DISPID_SAVESETTING gets here: the other methods have their own branch, and
    // instanceInvoke turns unknown members away.
    default: {
        Variant value;
        if (!takeValue(args[3], value) || args[4].vt != HK_VT_I4)
            return HK_E_TYPEMISMATCH;
        registry.SaveSetting(root, path, name, value, args[4].lVal);
        return HK_S_OK;
    }
    }
}

HkResult instanceInvoke(HkRegistry* instance, int32_t member, uint32_t flags, HkVariant* args, uint32_t count,
                        HkVariant* result)
{
    // Emptied before any check, so a failed call also leaves a result that HkVariantClear can
    // take. Earlier contents are overwritten, not freed: a caller reusing a variant that holds a
    // text clears it first.
    if (result)
        *result = HkVariant{HK_VT_EMPTY, 0, nullptr, 0};
    if (!instance || (count != 0 && !args))
        return HK_E_POINTER;
    // Callers reach this through a table of C-style functions, so no exception may leave it; each
    // becomes a result code.
    try {
        hivekeep::Registry& registry = object(instance)->registry;
        if (member == HK_DISPID_ENABLED)
            return invokeEnabled(registry, flags, args, count, result);
        if (methodArgumentCount(member) == 0 || !(flags & HK_INVOKE_METHOD))
            return HK_E_MEMBERNOTFOUND;
        return invokeMethod(registry, member, args, count, result);
    } catch (const std::bad_alloc&) {
        return HK_E_OUTOFMEMORY;
    } catch (...) {
        return HK_E_FAIL;
    }
}

const HkRegistryVtbl g_instanceVtbl = {instanceAddRef, instanceRelease, instanceInvoke};

// The one factory is static and keeps no count of its own. Its references go into g_objects, so
// the number returned also includes live instances.
uint32_t factoryAddRef(HkClassFactory*) { return static_cast<uint32_t>(++g_objects); }

// Nothing is deleted at 0, because the factory lives as long as the library.
uint32_t factoryRelease(HkClassFactory*) { return static_cast<uint32_t>(--g_objects); }

HkResult factoryCreateInstance(HkClassFactory*, HkRegistry** instance)
{
    if (!instance)
        return HK_E_POINTER;
    *instance = nullptr;
    auto* created = new (std::nothrow) RegistryObject();
    if (!created)
        return HK_E_OUTOFMEMORY;
    // Set before the pointer is handed out, since the caller reaches AddRef, Release and Invoke
    // through this table.
    created->lpVtbl = &g_instanceVtbl;
    ++g_objects;
    *instance = created;
    return HK_S_OK;
}

HkResult factoryLockServer(HkClassFactory*, int32_t lock)
{
    if (lock) {
        ++g_locks;
    } else {
        // An unlock without a matching lock is ignored, so the count never drops below 0. A failed
        // exchange reloads held: when two threads unlock a count of 1, one brings it to 0 and the
        // other then sees 0 and stops.
        long held = g_locks.load();
        while (held > 0 && !g_locks.compare_exchange_weak(held, held - 1)) {
        }
    }
    return HK_S_OK;
}

const HkClassFactoryVtbl g_factoryVtbl = {factoryAddRef, factoryRelease, factoryCreateInstance, factoryLockServer};
HkClassFactory g_factory = {&g_factoryVtbl};

// Folds A to Z only. The loop ends with the shorter text, and the last comparison is true only if
// both ended there: "ab" against "abc" compares the terminator with 'c'.
bool sameIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(*a) != lower(*b))
            return false;
    }
    return *a == *b;
}

// Anything in this library will do for asking the loader where the library lies.
const char g_here = 0;

// Asks the loader which file holds g_here and resolves its links. An empty result means failure,
// which DllRegisterServer reports.
std::string libraryPath()
{
    Dl_info info{};
    if (!::dladdr(&g_here, &info) || !info.dli_fname)
        return {};
    char* real = ::realpath(info.dli_fname, nullptr);
    if (!real)
        return {};
    std::string path = real;
    std::free(real);
    // Register the SONAME link when it leads here, so an update of the library keeps it valid.
    const std::string soname = path.substr(0, path.rfind('/') + 1) + HIVEKEEP_SONAME;
    // Null when there is no such link; the resolved path is then kept, as it is when the link
    // leads to another file.
    if (char* target = ::realpath(soname.c_str(), nullptr)) {
        if (path == target)
            path = soname;
        std::free(target);
    }
    return path;
}

constexpr auto ClassesRoot = RootKeys::HKEY_CLASSES_ROOT;
// Registering and unregistering share these two keys, so what one writes below them the other
// removes.
const std::string ProgIdKey = HK_PROGID_REGISTRY;
const std::string ClassKey = std::string("CLSID\\") + HK_CLSID_REGISTRY;

}  // namespace

extern "C" {

HIVEKEEP_API void HkVariantClear(HkVariant* variant)
{
    if (!variant)
        return;
    // Only texts own memory. Resetting the type afterwards makes a second call on the same variant
    // harmless.
    if (variant->vt == HK_VT_BSTR)
        std::free(variant->str);
    *variant = HkVariant{HK_VT_EMPTY, 0, nullptr, 0};
}

HIVEKEEP_API HkResult DllCanUnloadNow(void)
{
    // A client holding nothing but the factory still keeps the library loaded, as its reference is
    // in g_objects.
    return g_objects.load() == 0 && g_locks.load() == 0 ? HK_S_OK : HK_S_FALSE;
}

HIVEKEEP_API HkResult DllGetClassObject(const char* classId, HkClassFactory** factory)
{
    if (!factory)
        return HK_E_POINTER;
    *factory = nullptr;
    if (!classId)
        return HK_E_INVALIDARG;
    // The class can be asked for by either its ProgID or its CLSID, in any letter case.
    if (!sameIgnoringCase(classId, HK_PROGID_REGISTRY) && !sameIgnoringCase(classId, HK_CLSID_REGISTRY))
        return HK_E_CLASSNOTAVAILABLE;
    // This reference belongs to the caller; until it is released, DllCanUnloadNow answers
    // HK_S_FALSE.
    factoryAddRef(&g_factory);
    *factory = &g_factory;
    return HK_S_OK;
}

HIVEKEEP_API HkResult DllRegisterServer(void)
{
    try {
        const std::string path = libraryPath();
        if (path.empty())
            return HK_E_SELFREG_CLASS;
        hivekeep::Registry registry;
        const std::string progId = HK_PROGID_REGISTRY;
        // All five writes are attempted before a result is looked at, and a failure does not undo
        // those that succeeded. The "" names each key's unnamed value.
        const Status results[] = {
            registry.save(ClassesRoot, ProgIdKey, "", std::string("Registry"), hivekeep::REG_SZ),
            registry.save(ClassesRoot, ProgIdKey + "\\CLSID", "", std::string(HK_CLSID_REGISTRY), hivekeep::REG_SZ),
            registry.save(ClassesRoot, ClassKey, "", progId, hivekeep::REG_SZ),
            registry.save(ClassesRoot, ClassKey + "\\ProgID", "", progId, hivekeep::REG_SZ),
            registry.save(ClassesRoot, ClassKey + "\\InprocServer32", "", path, hivekeep::REG_SZ),
        };
        for (Status status : results)
            if (status != Status::Ok)
                return HK_E_SELFREG_CLASS;
        return HK_S_OK;
    } catch (...) {
        return HK_E_SELFREG_CLASS;
    }
}

HIVEKEEP_API HkResult DllUnregisterServer(void)
{
    try {
        hivekeep::Registry registry;
        for (const std::string* key : {&ProgIdKey, &ClassKey}) {
            const Status status = registry.removeTree(ClassesRoot, *key);
            // A missing key counts as removed, so unregistering twice succeeds. Any other failure
            // stops the loop, leaving the class key untouched if the ProgID key failed.
            if (status != Status::Ok && status != Status::NotFound)
                return HK_E_SELFREG_CLASS;
        }
        return HK_S_OK;
    } catch (...) {
        return HK_E_SELFREG_CLASS;
    }
}

}  // extern "C"
