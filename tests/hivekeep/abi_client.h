#ifndef HIVEKEEP_TEST_ABI_CLIENT_H
#define HIVEKEEP_TEST_ABI_CLIENT_H

/* The C client of abi_client.c, as the C++ test calls it. Functions returning text return
 * NULL on success, else what went wrong. */

#include <hivekeep/Component.h>

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

const char* hk_c_load(const char* path);
int hk_c_unload(void);
const char* hk_c_round_trip(void);
HkResult hk_c_register(void);
HkResult hk_c_unregister(void);
/* The unnamed value of a key under HKEY_CLASSES_ROOT, "" when there is none. */
const char* hk_c_get_classes_root(const char* keyPath, char* out, size_t size);

#ifdef __cplusplus
}
#endif

#endif
