/* A plain C client of the component interface: it knows only the header and the library's
 * file, loads it with dlopen and drives it through the entry points. Each function returns
 * NULL when all went as it should, else what went wrong. */

#include "abi_client.h"

#include <hivekeep/Component.h>

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

/* Filled in by hk_c_load. The functions below call through these pointers, so loading has to
   succeed first, and none may be used after hk_c_unload. */
static void* g_library;
static HkDllCanUnloadNowFn g_canUnloadNow;
static HkDllGetClassObjectFn g_getClassObject;
static HkDllRegisterServerFn g_registerServer;
static HkDllUnregisterServerFn g_unregisterServer;
static HkVariantClearFn g_variantClear;
/* Text of the latest failure. It is handed out by pointer, so the caller does not free it and the
   next failure overwrites it. */
static char g_message[512];

/* Returns from the function it stands in, so it fits only functions that return a message. The
   do-while makes it one statement, and the text of the condition itself becomes part of the
   message. */
#define CHECK(condition)                                                                                               \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            snprintf(g_message, sizeof g_message, "%s:%d: %s", __FILE__, __LINE__, #condition);                        \
            return g_message;                                                                                          \
        }                                                                                                              \
    } while (0)

/* Function pointers come out of dlsym as object pointers; copying the bytes is the portable way. */
static int symbol(const char* name, void* out, size_t size)
{
    /* Returns 1 when the name was found and 0 when not, leaving out untouched then. The size must
       be that of a pointer, as that many bytes are copied out of address. */
    void* address = dlsym(g_library, name);
    if (!address)
        return 0;
    memcpy(out, &address, size);
    return 1;
}

const char* hk_c_load(const char* path)
{
    /* RTLD_NOW resolves the library's symbols here, so an unresolved one fails the load and not a
       later call. RTLD_LOCAL keeps its names from resolving symbols of libraries loaded
       afterwards. */
    g_library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!g_library) {
        /* The text of dlerror is copied at once because a later dl call may replace it. */
        snprintf(g_message, sizeof g_message, "dlopen: %s", dlerror());
        return g_message;
    }
    CHECK(symbol("DllCanUnloadNow", &g_canUnloadNow, sizeof g_canUnloadNow));
    CHECK(symbol("DllGetClassObject", &g_getClassObject, sizeof g_getClassObject));
    CHECK(symbol("DllRegisterServer", &g_registerServer, sizeof g_registerServer));
    CHECK(symbol("DllUnregisterServer", &g_unregisterServer, sizeof g_unregisterServer));
    CHECK(symbol("HkVariantClear", &g_variantClear, sizeof g_variantClear));
    return NULL;
}

int hk_c_unload(void) { return dlclose(g_library); }

/* The variant has no initialiser, so each field is set by hand, including the text fields a number
   does not use. */
static HkVariant number(int32_t value)
{
    HkVariant v;
    v.vt = HK_VT_I4;
    v.lVal = value;
    v.str = NULL;
    v.len = 0;
    return v;
}

/* Borrows the caller's characters without a copy, so they must outlive the variant. The length
   leaves out the terminating zero. */
static HkVariant text(const char* value)
{
    HkVariant v;
    v.vt = HK_VT_BSTR;
    v.lVal = 0;
    v.str = (char*)value; /* only read by the control */
    v.len = strlen(value);
    return v;
}

/* Goes the full way of a client: class object by name, then instance. NULL when either step fails;
   otherwise the caller holds the one reference and must release it. */
static HkRegistry* create(void)
{
    HkClassFactory* factory = NULL;
    HkRegistry* instance = NULL;
    if (g_getClassObject(HK_PROGID_REGISTRY, &factory) != HK_S_OK)
        return NULL;
    if (factory->lpVtbl->CreateInstance(factory, &instance) != HK_S_OK)
        instance = NULL;
    /* Released whether or not an instance came back; the instance goes on working without its
       factory. */
    factory->lpVtbl->Release(factory);
    return instance;
}

/* The constant does not fit a signed 32-bit number, so the cast keeps its bits and yields
   -2147483647. */
#define HKCU ((int32_t)0x80000001u)

const char* hk_c_round_trip(void)
{
    /* Starts as a non-null dummy so that the NULL check after the failed lookup proves the library
       wrote to it. */
    HkClassFactory* factory = (HkClassFactory*)1;
    HkRegistry* reg;
    HkVariant args[5];
    HkVariant result;

    CHECK(g_getClassObject("Nope.Control", &factory) == HK_E_CLASSNOTAVAILABLE);
    CHECK(factory == NULL);
    /* The name in another case still finds the class, and the class identifier below works in its
       place. */
    CHECK(g_getClassObject("hivekeep.REGISTRY", &factory) == HK_S_OK && factory);
    factory->lpVtbl->Release(factory);
    CHECK(g_getClassObject(HK_CLSID_REGISTRY, &factory) == HK_S_OK && factory);
    factory->lpVtbl->Release(factory);
    /* Both factories are released and no object exists yet, so the library may go; the living
       object made next turns the answer to HK_S_FALSE. */
    CHECK(g_canUnloadNow() == HK_S_OK);

    reg = create();
    CHECK(reg != NULL);
    CHECK(g_canUnloadNow() == HK_S_FALSE);

    /* SaveSetting HKCU, "SOFTWARE\Ambrel\Kestrin'", "GameStyle", 2, REG_DWORD */
    args[0] = number(HKCU);
    args[1] = text("SOFTWARE\\Ambrel\\Kestrin'");
    args[2] = text("GameStyle");
    args[3] = number(2);
    args[4] = number(4);
    CHECK(reg->lpVtbl->Invoke(reg, HK_DISPID_SAVESETTING, HK_INVOKE_METHOD, args, 5, NULL) == HK_S_OK);
    args[2] = text("Name");
    args[3] = text("Ann");
    /* The type has to change along with the value: 4 stored the number above, 1 stores this text. */
    args[4] = number(1);
    CHECK(reg->lpVtbl->Invoke(reg, HK_DISPID_SAVESETTING, HK_INVOKE_METHOD, args, 5, NULL) == HK_S_OK);

    /* Spelled unlike the saved "GameStyle", to show that names match without regard to case.
       GetSetting takes three arguments and answers through the last parameter. */
    args[2] = text("Gamestyle");
    CHECK(reg->lpVtbl->Invoke(reg, HK_DISPID_GETSETTING, HK_INVOKE_METHOD, args, 3, &result) == HK_S_OK);
    CHECK(result.vt == HK_VT_I4 && result.lVal == 2);
    CHECK(strcmp(args[2].str, "Gamestyle") == 0 && args[0].lVal == HKCU); /* left unchanged */

    args[2] = text("NAME");
    CHECK(reg->lpVtbl->Invoke(reg, HK_DISPID_GETSETTING, HK_INVOKE_METHOD, args, 3, &result) == HK_S_OK);
    /* The text carries its length and a terminating zero as well, which strcmp relies on. */
    CHECK(result.vt == HK_VT_BSTR && result.len == 3 && strcmp(result.str, "Ann") == 0);
    /* Text in a result is the caller's to give back, and clearing leaves an empty variant with a
       null pointer. */
    g_variantClear(&result);
    CHECK(result.vt == HK_VT_EMPTY && result.str == NULL);

    /* DeleteSetting, then the value reads as nothing. */
    CHECK(reg->lpVtbl->Invoke(reg, HK_DISPID_DELETESETTING, HK_INVOKE_METHOD, args, 3, NULL) == HK_S_OK);
    /* The arguments still say "NAME", so the value saved as "Name" was deleted. A missing value is
       no error: the call succeeds with an empty result. */
    CHECK(reg->lpVtbl->Invoke(reg, HK_DISPID_GETSETTING, HK_INVOKE_METHOD, args, 3, &result) == HK_S_OK);
    CHECK(result.vt == HK_VT_EMPTY);

    /* DeleteKey of a key with no subkeys. */
    CHECK(reg->lpVtbl->Invoke(reg, HK_DISPID_DELETEKEY, HK_INVOKE_METHOD, args, 2, NULL) == HK_S_OK);
    /* GameStyle was still stored when the key was deleted, so an empty result shows that the key
       took its values along. */
    args[2] = text("GameStyle");
    CHECK(reg->lpVtbl->Invoke(reg, HK_DISPID_GETSETTING, HK_INVOKE_METHOD, args, 3, &result) == HK_S_OK);
    CHECK(result.vt == HK_VT_EMPTY);

    /* Enabled: true at first, then as set. */
    CHECK(reg->lpVtbl->Invoke(reg, HK_DISPID_ENABLED, HK_INVOKE_PROPERTYGET, NULL, 0, &result) == HK_S_OK);
    /* True travels as -1 and false as 0. */
    CHECK(result.vt == HK_VT_BOOL && result.lVal == -1);
    args[0].vt = HK_VT_BOOL;
    args[0].lVal = 0;
    CHECK(reg->lpVtbl->Invoke(reg, HK_DISPID_ENABLED, HK_INVOKE_PROPERTYPUT, args, 1, NULL) == HK_S_OK);
    CHECK(reg->lpVtbl->Invoke(reg, HK_DISPID_ENABLED, HK_INVOKE_PROPERTYGET, NULL, 0, &result) == HK_S_OK);
    CHECK(result.vt == HK_VT_BOOL && result.lVal == 0);

    /* The count starts at 1 from create, and both calls return the new count: 2, 1, then 0, after
       which reg must not be used. */
    CHECK(reg->lpVtbl->AddRef(reg) == 2);
    CHECK(reg->lpVtbl->Release(reg) == 1);
    CHECK(reg->lpVtbl->Release(reg) == 0);
    CHECK(g_canUnloadNow() == HK_S_OK);

    /* A lock keeps the library, without any object. */
    CHECK(g_getClassObject(HK_PROGID_REGISTRY, &factory) == HK_S_OK);
    CHECK(factory->lpVtbl->LockServer(factory, 1) == HK_S_OK);
    factory->lpVtbl->Release(factory);
    CHECK(g_canUnloadNow() == HK_S_FALSE);
    CHECK(factory->lpVtbl->LockServer(factory, 0) == HK_S_OK);
    CHECK(g_canUnloadNow() == HK_S_OK);
    return NULL;
}

HkResult hk_c_register(void) { return g_registerServer(); }

HkResult hk_c_unregister(void) { return g_unregisterServer(); }

const char* hk_c_get_classes_root(const char* keyPath, char* out, size_t size)
{
    HkRegistry* reg = create();
    HkVariant args[3];
    HkVariant result;
    HkResult hr;
    CHECK(reg != NULL);
    /* HKEY_CLASSES_ROOT, cast for the same reason as HKCU above. */
    args[0] = number((int32_t)0x80000000u);
    args[1] = text(keyPath);
    /* An empty name selects the key's unnamed value. */
    args[2] = text("");
    /* The outcome is kept and checked only after the release, because CHECK may return and the
       object would then stay alive. The result remains valid without the object. */
    hr = reg->lpVtbl->Invoke(reg, HK_DISPID_GETSETTING, HK_INVOKE_METHOD, args, 3, &result);
    reg->lpVtbl->Release(reg);
    CHECK(hr == HK_S_OK);
    /* Set first so that a missing or non-text value reads as "". The buffer needs room for at
       least this zero; longer text is cut to fit. */
    out[0] = '\0';
    if (result.vt == HK_VT_BSTR)
        snprintf(out, size, "%s", result.str);
    g_variantClear(&result);
    return NULL;
}
