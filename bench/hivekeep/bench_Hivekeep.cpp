// The settings the program reads at start, and writing one setting, on a warm store; opening a
// large store and reading one value.
// Run: build/bench/hivekeep/bench_hivekeep (the stores live in temporary folders).

#include <hivekeep/Registry.h>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace hivekeep;

namespace {

constexpr auto HKCU = RootKeys::HKEY_CURRENT_USER;
const std::string Kestrin = "SOFTWARE\\Ambrel\\Kestrin'";

// The ten values, as the program writes them; "Gamestyle" is how the start-up reads one.
struct Setting {
    const char* writtenAs;
    const char* readAs;
    Variant value;
    int32_t type;
};
const Setting Settings[] = {
    {"SaveFilePath", "SaveFilePath", std::string("/home/ann/Documents/Kestrin.kgm"), REG_SZ},
    {"AutoMail", "AutoMail", true, REG_DWORD},
    {"Name", "Name", std::string("Ann"), REG_SZ},
    {"LastOpponentEMail", "LastOpponentEMail", std::string("bob@example.org"), REG_SZ},
    {"HelpText", "HelpText", true, REG_DWORD},
    {"Scan", "Scan", 1, REG_DWORD},
    {"Sleep", "Sleep", 0, REG_DWORD},
    {"Auto-Popup", "Auto-Popup", 1, REG_DWORD},
    {"GameStyle", "Gamestyle", 2, REG_DWORD},
    {"CurrentGame", "CurrentGame", std::string("14:03:27"), REG_SZ},
};

// A temporary store, removed at exit; using it points the per-user stores at it.
struct TempHome {
    explicit TempHome(int largeValues)
    {
        char pattern[] = "/tmp/hivekeep-bench.XXXXXX";
        if (!::mkdtemp(pattern))
            std::abort();
        folder = pattern;
        use();
        Registry registry;
        for (const auto& s : Settings)
            registry.SaveSetting(HKCU, Kestrin, s.writtenAs, s.value, s.type);
        // Bulk beside the settings, such as other programs keep: 100 KB of text a key.
        const std::string bulk(100 * 1024, 'x');
        for (int i = 0; i < largeValues; ++i)
            registry.SaveSetting(HKCU, "SOFTWARE\\Bulk\\K" + std::to_string(i), "Data", bulk, REG_SZ);
    }
    ~TempHome() { std::filesystem::remove_all(folder); }
    TempHome& use()
    {
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        return *this;
    }
    std::string folder;
};

TempHome& home()
{
    static TempHome instance(0);
    return instance.use();
}

// About 93 MB, the size of a store that made every open slow while each one checked the file.
TempHome& largeHome()
{
    static TempHome instance(930);
    return instance.use();
}

void BM_GetTheTenStartupSettings(benchmark::State& state)
{
    home();
    Registry registry;
    registry.GetSetting(HKCU, Kestrin, "Name");  // warm: connection open, pages cached
    for (auto _ : state)
        for (const auto& s : Settings)
            benchmark::DoNotOptimize(registry.GetSetting(HKCU, Kestrin, s.readAs));
}
BENCHMARK(BM_GetTheTenStartupSettings)->Unit(benchmark::kMicrosecond);

// What the program's start really pays: a new object, which opens and checks the file.
void BM_OpenAndGetTheTenStartupSettings(benchmark::State& state)
{
    home();
    for (auto _ : state) {
        Registry registry;
        for (const auto& s : Settings)
            benchmark::DoNotOptimize(registry.GetSetting(HKCU, Kestrin, s.readAs));
    }
}
BENCHMARK(BM_OpenAndGetTheTenStartupSettings)->Unit(benchmark::kMicrosecond);

// Starting with a large store: a new object, its open and one value.
void BM_OpenAndGetOnALargeStore(benchmark::State& state)
{
    largeHome();
    for (auto _ : state) {
        Registry registry;
        benchmark::DoNotOptimize(registry.GetSetting(HKCU, Kestrin, "Name"));
    }
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(Registry::storeFile(HKCU))) / 1e6;
}
BENCHMARK(BM_OpenAndGetOnALargeStore)->Unit(benchmark::kMillisecond);

// The same with the whole-file check every open used to make (PRAGMA quick_check, on a
// connection of its own): the figure to compare with the one above, in the same run.
void BM_OpenAndGetOnALargeStoreCheckingItAll(benchmark::State& state)
{
    largeHome();
    const std::string file = Registry::storeFile(HKCU);
    for (auto _ : state) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, "PRAGMA quick_check", nullptr, nullptr, nullptr) != SQLITE_OK) {
            state.SkipWithError("quick_check failed");
            sqlite3_close(db);
            break;
        }
        sqlite3_close(db);
        Registry registry;
        benchmark::DoNotOptimize(registry.GetSetting(HKCU, Kestrin, "Name"));
    }
}
BENCHMARK(BM_OpenAndGetOnALargeStoreCheckingItAll)->Unit(benchmark::kMillisecond);

void BM_SaveSetting(benchmark::State& state)
{
    home();
    Registry registry;
    int32_t n = 0;
    for (auto _ : state)
        registry.SaveSetting(HKCU, Kestrin, "GameStyle", n++ % 3, REG_DWORD);
}
BENCHMARK(BM_SaveSetting)->Unit(benchmark::kMillisecond);

void BM_SaveSettingNewKeyAndText(benchmark::State& state)
{
    home();
    Registry registry;
    int n = 0;
    for (auto _ : state) {
        const std::string key = Kestrin + "\\Bench\\K" + std::to_string(n++);
        registry.SaveSetting(HKCU, key, "Name", std::string("Ann"), REG_SZ);
    }
}
BENCHMARK(BM_SaveSettingNewKeyAndText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
