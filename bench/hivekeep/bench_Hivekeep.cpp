// The settings the program reads at start, and writing one setting, on a warm store.
// Run: build/bench/hivekeep/bench_hivekeep (the store lives in a temporary folder).

#include <hivekeep/Registry.h>

#include <benchmark/benchmark.h>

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

// One temporary store for the whole run, removed at exit.
struct TempHome {
    TempHome()
    {
        char pattern[] = "/tmp/hivekeep-bench.XXXXXX";
        if (!::mkdtemp(pattern))
            std::abort();
        folder = pattern;
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        Registry registry;
        for (const auto& s : Settings)
            registry.SaveSetting(HKCU, Kestrin, s.writtenAs, s.value, s.type);
    }
    ~TempHome() { std::filesystem::remove_all(folder); }
    std::string folder;
};

TempHome& home()
{
    static TempHome instance;
    return instance;
}

void BM_GetTheTenStartupSettings(benchmark::State& state)
{
    home();
    Registry registry;
    registry.GetSetting(HKCU, Kestrin, "Name"); // warm: connection open, pages cached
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

} // namespace

BENCHMARK_MAIN();
