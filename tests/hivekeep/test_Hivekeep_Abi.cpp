// The library as a component: loaded with dlopen by a client written in C, registered and
// unregistered, and exporting nothing but its public surface.

#include "TempStore.h"
#include "abi_client.h"

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// Runs each test with the library loaded through the C client and the store in a temporary folder.
class HivekeepAbi : public TempStore {
protected:
    void SetUp() override
    {
        // The base comes first so that the folder variables are set before the library is loaded;
        // TearDown goes in reverse and unloads before the folder is deleted.
        TempStore::SetUp();
        const char* error = hk_c_load(HIVEKEEP_LIBRARY);
        ASSERT_EQ(error, nullptr) << error;
    }
    void TearDown() override
    {
        hk_c_unload();
        TempStore::TearDown();
    }
    static std::string classesRoot(const std::string& keyPath)
    {
        // Zeroed, so a failed call still returns an empty string. The size leaves room for a
        // library path of full length.
        std::array<char, PATH_MAX + 64> value{};
        const char* error = hk_c_get_classes_root(keyPath.c_str(), value.data(), value.size());
        EXPECT_EQ(error, nullptr) << error;
        return value.data();
    }
};

TEST_F(HivekeepAbi, ACClientCreatesTheControlAndCallsItByMemberIdentifier)
{
    const char* error = hk_c_round_trip();
    EXPECT_EQ(error, nullptr) << error;
}

TEST_F(HivekeepAbi, RegistrationRecordsTheClassAndLibraryAndUnregistrationRemovesThem)
{
    const std::string clsid = HK_CLSID_REGISTRY;
    ASSERT_EQ(hk_c_register(), HK_S_OK);
    EXPECT_TRUE(std::filesystem::exists(m_root + "/config/hivekeep/HKEY_CLASSES_ROOT.db"));
    EXPECT_EQ(classesRoot("Hivekeep.Registry\\CLSID"), clsid);
    EXPECT_EQ(classesRoot("CLSID\\" + clsid + "\\ProgID"), "Hivekeep.Registry");
    const std::string server = classesRoot("CLSID\\" + clsid + "\\InprocServer32");
    // The path names this very library, by its SONAME link.
    EXPECT_EQ(std::filesystem::path(server).filename(), "libhivekeep.so.1");
    // Both sides are resolved through their links, so the SONAME link and the built file compare
    // equal.
    EXPECT_EQ(std::filesystem::canonical(server), std::filesystem::canonical(HIVEKEEP_LIBRARY));
    ASSERT_EQ(hk_c_register(), HK_S_OK);  // again: same entries, nothing doubled
    EXPECT_EQ(classesRoot("hivekeep.registry\\clsid"), clsid);

    ASSERT_EQ(hk_c_unregister(), HK_S_OK);
    // An empty string from classesRoot means that the value is gone.
    EXPECT_EQ(classesRoot("Hivekeep.Registry\\CLSID"), "");
    EXPECT_EQ(classesRoot("CLSID\\" + clsid + "\\InprocServer32"), "");
    EXPECT_EQ(hk_c_unregister(), HK_S_OK);  // nothing left to remove is no failure
}

TEST_F(HivekeepAbi, OnlyThePublicSurfaceIsExported)
{
    const std::string command = std::string("nm -D --defined-only --format=posix ") + HIVEKEEP_LIBRARY + " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        // Cuts the line at the first space or version mark: "DllCanUnloadNow@@HIVEKEEP_1 T ..."
        // gives "DllCanUnloadNow".
        std::string name(line, std::strcspn(line, " @"));
        names.insert(name);
    }
    // A missing or failing nm ends the test here, as its error text was discarded.
    ASSERT_EQ(::pclose(pipe), 0);
    for (const char* entry :
         {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer", "DllUnregisterServer", "HkVariantClear"})
        EXPECT_EQ(names.count(entry), 1u) << entry;
    for (const std::string& name : names) {
        // Allowed are the C names, the mangled names of functions in namespace hivekeep, const
        // members included (8 is the length of that name), and the version name itself. A symbol
        // of any other form, such as one from a bundled library, fails the test.
        const bool ours = name.rfind("Dll", 0) == 0 || name.rfind("Hk", 0) == 0 || name.rfind("_ZN8hivekeep", 0) == 0 ||
                          name.rfind("_ZNK8hivekeep", 0) == 0 || name == "HIVEKEEP_1";
        EXPECT_TRUE(ours) << name;
    }
}

}  // namespace
