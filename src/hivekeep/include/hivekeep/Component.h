#ifndef HIVEKEEP_COMPONENT_H
#define HIVEKEEP_COMPONENT_H

/*
 * The component face of libhivekeep, usable from C: a class factory for the control
 * "Hivekeep.Registry", an instance interface that is called by member identifier with its
 * arguments by reference, and the four component-server entry points. Result codes and
 * variant kinds keep the numbers of the component model this interface follows.
 */

#include <hivekeep/Export.h>

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Result of every call: 0 or 1 succeed, negative values fail (written in decimal so the
 *  constants are plain int in C and C++ alike). */
typedef int32_t HkResult;

#define HK_S_OK 0
#define HK_S_FALSE 1
#define HK_E_FAIL (-2147467259)              /* 0x80004005 */
#define HK_E_POINTER (-2147467261)           /* 0x80004003 */
#define HK_E_OUTOFMEMORY (-2147024882)       /* 0x8007000E */
#define HK_E_INVALIDARG (-2147024809)        /* 0x80070057 */
#define HK_E_CLASSNOTAVAILABLE (-2147221231) /* 0x80040111 */
#define HK_E_SELFREG_CLASS (-2147220991)     /* 0x80040201 */
#define HK_E_MEMBERNOTFOUND (-2147352573)    /* 0x80020003 */
#define HK_E_TYPEMISMATCH (-2147352571)      /* 0x80020005 */
#define HK_E_BADPARAMCOUNT (-2147352562)     /* 0x8002000E */

/** The program identifier and class identifier of the one control class. */
#define HK_PROGID_REGISTRY "Hivekeep.Registry"
#define HK_CLSID_REGISTRY "{3F6A2C1E-8B4D-4E5F-9A7C-2D1B0E4F6A83}"

/** Member identifiers of the control's default interface. */
#define HK_DISPID_DELETEKEY 0x60030001
#define HK_DISPID_DELETESETTING 0x60030002
#define HK_DISPID_SAVESETTING 0x60030005
#define HK_DISPID_GETSETTING 0x60030006
#define HK_DISPID_ENABLED 0x68030000

/** How a member is called. */
#define HK_INVOKE_METHOD 1u
#define HK_INVOKE_PROPERTYGET 2u
#define HK_INVOKE_PROPERTYPUT 4u

/** Kinds of variant. */
#define HK_VT_EMPTY 0
#define HK_VT_I4 3
#define HK_VT_BSTR 8
#define HK_VT_BOOL 11

/**
 * A variant. HK_VT_I4 and HK_VT_BOOL (-1 true, 0 false) use lVal; HK_VT_BSTR uses str and len
 * (UTF-8, len bytes, no zero needed). In arguments str is the caller's and is only read; in a
 * result str is allocated by the library, zero-terminated, and released with HkVariantClear.
 */
typedef struct HkVariant {
    int32_t vt;
    int32_t lVal;
    char* str;
    size_t len;
} HkVariant;

/** Releases a result's text and leaves the variant empty. */
HIVEKEEP_API void HkVariantClear(HkVariant* variant);

typedef struct HkRegistry HkRegistry;

typedef struct HkRegistryVtbl {
    uint32_t (*AddRef)(HkRegistry* self);
    uint32_t (*Release)(HkRegistry* self);
    /**
     * Calls member memberId. args holds argCount arguments in the member's order (RootKey
     * first), passed by reference and left unchanged. result may be NULL; it receives the
     * member's result (an empty variant when a method finds nothing). A failure inside a method
     * is an empty result, never an error: errors are only for unknown members, wrong argument
     * counts and argument kinds that do not fit.
     */
    HkResult (*Invoke)(HkRegistry* self, int32_t memberId, uint32_t flags, HkVariant* args, uint32_t argCount,
                       HkVariant* result);
} HkRegistryVtbl;

struct HkRegistry {
    const HkRegistryVtbl* lpVtbl;
};

typedef struct HkClassFactory HkClassFactory;

typedef struct HkClassFactoryVtbl {
    uint32_t (*AddRef)(HkClassFactory* self);
    uint32_t (*Release)(HkClassFactory* self);
    /** Creates a new control with one reference, which the caller releases. */
    HkResult (*CreateInstance)(HkClassFactory* self, HkRegistry** instance);
    /** Non-zero locks the library in memory, zero unlocks it. */
    HkResult (*LockServer)(HkClassFactory* self, int32_t lock);
} HkClassFactoryVtbl;

struct HkClassFactory {
    const HkClassFactoryVtbl* lpVtbl;
};

/** HK_S_OK when no object or lock is alive and the library may be unloaded, else HK_S_FALSE. */
HIVEKEEP_API HkResult DllCanUnloadNow(void);
/** The class factory for classId, which is the program identifier or the class identifier
 *  (without regard to case); the caller releases it. */
HIVEKEEP_API HkResult DllGetClassObject(const char* classId, HkClassFactory** factory);
/** Records the program identifier, class identifier and this library's path under
 *  HKEY_CLASSES_ROOT in the store. */
HIVEKEEP_API HkResult DllRegisterServer(void);
/** Removes what DllRegisterServer recorded. */
HIVEKEEP_API HkResult DllUnregisterServer(void);

typedef HkResult (*HkDllCanUnloadNowFn)(void);
typedef HkResult (*HkDllGetClassObjectFn)(const char*, HkClassFactory**);
typedef HkResult (*HkDllRegisterServerFn)(void);
typedef HkResult (*HkDllUnregisterServerFn)(void);
typedef void (*HkVariantClearFn)(HkVariant*);

#ifdef __cplusplus
}
#endif

#endif
