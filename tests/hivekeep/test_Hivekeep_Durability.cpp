// What the store must survive: other processes writing at once, a writer killed mid-write,
// and files that are not (or no longer) databases.

#include "ChildProcess.h"
#include "TempStore.h"

#include <hivekeep/Registry.h>

#include <sqlite3.h>

using namespace hivekeep;

namespace {

constexpr auto HKCU = RootKeys::HKEY_CURRENT_USER;

// Gives "ok" for a sound database, else the first problem SQLite reports, or "cannot open" when
// the check could not run. Opening read-only keeps the check from creating a missing file.
std::string integrity(const std::string& file)
{
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        // Finalized before the close, because sqlite3_close refuses while a statement is still
        // open.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

using HivekeepDurability = TempStore;

TEST_F(HivekeepDurability, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int Writes = 150;
    // Serves as a starting gun: both children block reading it until the parent writes, so their
    // writes overlap.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    const auto writer = [&](int who) {
        // The number is captured by value because the parameter is gone by the time the returned
        // function runs.
        return [&, who] {
            ::close(start[1]);
            char go = 0;
            // 100 lies above the capped failure count, so the exit status tells a failed start
            // from failed writes.
            if (::read(start[0], &go, 1) != 1)
                return 100;
            // Made after the fork, since an SQLite connection must not be carried into a child
            // process.
            Registry registry;
            int failures = 0;
            for (int i = 0; i < Writes; ++i) {
                // Both write into one shared key and create keys of their own as they go.
                const std::string mine = "P" + std::to_string(who) + "_" + std::to_string(i);
                failures += registry.save(HKCU, "Shared", mine, i, REG_DWORD) != Status::Ok;
                failures += registry.save(HKCU, "Own\\" + mine, "v", mine, REG_SZ) != Status::Ok;
            }
            // An exit status keeps only 8 bits. Up to 300 saves can fail, and 256 failures would
            // read as 0 without the cap.
            return failures > 99 ? 99 : failures;
        };
    };
    const pid_t first = spawn(writer(0));
    const pid_t second = spawn(writer(1));
    ::close(start[0]);
    // One byte for each child, as each reads exactly one.
    ASSERT_EQ(::write(start[1], "gg", 2), 2);
    ::close(start[1]);
    EXPECT_EQ(exitStatus(first), 0);
    EXPECT_EQ(exitStatus(second), 0);

    Registry registry;
    KeyListing shared;
    ASSERT_EQ(registry.list(HKCU, "Shared", shared), Status::Ok);
    // 150 values from each writer make 300; a lost write would leave fewer.
    EXPECT_EQ(shared.values.size(), 2u * Writes);
    for (int who = 0; who < 2; ++who)
        for (int i = 0; i < Writes; ++i) {
            const std::string mine = "P" + std::to_string(who) + "_" + std::to_string(i);
            ASSERT_EQ(registry.GetSetting(HKCU, "Shared", mine), Variant(i)) << mine;
            ASSERT_EQ(registry.GetSetting(HKCU, "Own\\" + mine, "v"), Variant(mine)) << mine;
        }
    EXPECT_EQ(integrity(userFile()), "ok");
}

// A value of round r: big enough that a write takes a while, and checkable as a whole.
std::string roundValue(int round)
{
    // Round 3 gives "round 3:", 30000 times 'd' and ":end". The letters repeat after 26 rounds, so
    // the number in front tells rounds 1 and 27 apart.
    return "round " + std::to_string(round) + ":" + std::string(30000, static_cast<char>('a' + round % 26)) + ":end";
}

// Returns the round of a whole value, 0 when there is no text at all, and -1 for text that is cut
// short or mixed. The colon in the prefix keeps round 1 from matching round 12.
int roundOf(const Variant& value)
{
    const auto* text = std::get_if<std::string>(&value);
    if (!text)
        return 0;
    for (int round = 1; round < 100000; ++round)  // the writer never gets this far
        if (text->rfind("round " + std::to_string(round) + ":", 0) == 0)
            return *text == roundValue(round) ? round : -1;
    return -1;
}

TEST_F(HivekeepDurability, AWriterKilledMidWriteLeavesEveryValueOldOrNew)
{
    constexpr int Values = 8;
    // The store is carried over from one delay to the next, and the writer starts again at round
    // 1. Waiting until it has finished that round ensures that no higher round from the previous
    // pass is left among the values.
    for (const int delayMs : {0, 3, 17, 40}) {
        SCOPED_TRACE("killed after " + std::to_string(delayMs) + " ms");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t writer = spawn([&] {
            ::close(ready[0]);
            Registry registry;
            for (int round = 1;; ++round) {
                for (int k = 0; k < Values; ++k)
                    registry.SaveSetting(HKCU, "Kill\\Values", "v" + std::to_string(k), roundValue(round), REG_SZ);
                // Sent once, after the first full round, so that all eight values exist before the
                // kill.
                if (round == 1 && ::write(ready[1], "r", 1) != 1)
                    return 1;
            }
        });
        ::close(ready[1]);
        char signal = 0;
        ASSERT_EQ(::read(ready[0], &signal, 1), 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ::kill(writer, SIGKILL);
        // This status shows that the writer was still running when killed and had not ended by
        // itself.
        EXPECT_EQ(exitStatus(writer), 128 + SIGKILL);

        // Writes go in order, so every value is whole and at most one round behind the first.
        Registry registry;
        // A kill while v3 is being written in round 6 leaves v0 to v2 at 6, v3 at 5 or 6 and the
        // rest at 5. A torn value gives -1 and a lost one 0, and both fail the lower bound of 1.
        std::vector<int> rounds;
        for (int k = 0; k < Values; ++k)
            rounds.push_back(roundOf(registry.GetSetting(HKCU, "Kill\\Values", "v" + std::to_string(k))));
        for (int k = 0; k < Values; ++k) {
            EXPECT_GE(rounds[static_cast<std::size_t>(k)], 1) << "v" << k;
            EXPECT_LE(rounds[static_cast<std::size_t>(k)], rounds[0]) << "v" << k;
            EXPECT_GE(rounds[static_cast<std::size_t>(k)], rounds[0] - 1) << "v" << k;
        }
        // The dead writer must not leave a lock or a half-done transaction that blocks the next
        // write.
        registry.SaveSetting(HKCU, "Kill", "after", 1, REG_DWORD);
        EXPECT_EQ(registry.GetSetting(HKCU, "Kill", "after"), Variant(1));
        EXPECT_EQ(integrity(userFile()), "ok");
    }
}

// One way to spoil the store file. The damage function gets the file's path and must leave a file
// there, because the test reads it back afterwards.
struct DamageCase {
    const char* what;
    bool whileOpen;  // damaged while a connection to the store is open
    std::function<void(const std::string& file)> damage;
};

TEST_F(HivekeepDurability, ADamagedFileIsSetAsideAndAFreshStoreStarted)
{
    const DamageCase cases[] = {
        {"garbage bytes", false,
         [](const std::string& file) {
             std::string garbage;
             for (int i = 0; i < 5000; ++i)
                 garbage += static_cast<char>((i * 131 + 7) % 251);
             writeFile(file, garbage);
         }},
        {"truncated", false,
         [](const std::string& file) {
             {
                 // The inner scope closes the store before the file is cut, so the cut hits a file
                 // nobody has open.
                 Registry registry;
                 for (int i = 0; i < 200; ++i)
                     registry.SaveSetting(HKCU, "Big\\K" + std::to_string(i), "v", std::string(900, 'x'), REG_SZ);
             }
             std::filesystem::resize_file(file, std::filesystem::file_size(file) / 3);
         }},
        {"header overwritten", false,
         [](const std::string& file) {
             // The temporary object is gone at the end of the statement, so the bytes are read
             // from a closed store.
             Registry().SaveSetting(HKCU, "K", "v", 1, REG_DWORD);
             std::string bytes = readFile(file);
             // The first 100 bytes of an SQLite database are its header; the pages behind it stay
             // whole.
             bytes.replace(0, 100, std::string(100, 'Z'));
             writeFile(file, bytes);
         }},
        {"replaced by a broken copy while in use", true,
         [](const std::string& file) {
             // As a sync or backup tool would put it back: a new file renamed over the old.
             std::string bytes = readFile(file);
             for (std::size_t i = 0; i < bytes.size(); ++i)
                 bytes[i] = static_cast<char>(i * 7);
             // The open connection still holds the old file after the rename, so the damage is met
             // only if the store notices that the path now leads to another file.
             writeFile(file + ".part", bytes);
             std::filesystem::rename(file + ".part", file);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(m_root + "/config");
        std::vector<std::string> notices;
        Registry registry;
        registry.setNoticeHandler([&](const std::string& m) { notices.push_back(m); });
        // Saving makes this object open its connection before the damage is done.
        if (c.whileOpen)
            registry.SaveSetting(HKCU, "Before", "v", 1, REG_DWORD);
        c.damage(userFile());
        // Taken before the registry meets the damage, to compare with the file that is set aside.
        const std::string damaged = readFile(userFile());

        // In the truncated case this value had been stored; it reads as nothing because the fresh
        // store starts empty.
        EXPECT_EQ(registry.GetSetting(HKCU, "Big\\K1", "v"), Variant());
        registry.SaveSetting(HKCU, "After", "v", std::string("fresh"), REG_SZ);
        EXPECT_EQ(registry.GetSetting(HKCU, "After", "v"), Variant(std::string("fresh")));
        // A second object reads through its own connection, so the value must have reached the new
        // file at the usual path.
        EXPECT_EQ(Registry().GetSetting(HKCU, "After", "v"), Variant(std::string("fresh")));
        EXPECT_EQ(integrity(userFile()), "ok");

        // One notice for one damaged file, however many calls followed.
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("was damaged"), std::string::npos) << notices[0];
        std::vector<std::string> kept;
        for (const auto& entry : std::filesystem::directory_iterator(m_root + "/config/hivekeep"))
            if (const std::string name = entry.path().filename(); name.rfind("HKEY_CURRENT_USER.db.damaged-", 0) == 0 &&
                                                                  name.find("-wal") == std::string::npos &&
                                                                  name.find("-shm") == std::string::npos)
                kept.push_back(entry.path());  // its log, if it had one, is kept beside it
        ASSERT_EQ(kept.size(), 1u);
        // The file is kept byte for byte, and the notice has to name where it went.
        EXPECT_EQ(readFile(kept[0]), damaged);
        EXPECT_NE(notices[0].find(kept[0]), std::string::npos) << notices[0];
    }
}

TEST_F(HivekeepDurability, AStoreReplacedBehindAnOpenConnectionIsFollowed)
{
    Registry registry;
    registry.SaveSetting(HKCU, "K", "v", 1, REG_DWORD);
    // Someone moves the file away (a backup restore, a user clearing settings).
    std::filesystem::rename(userFile(), userFile() + ".old");
    // The open connection would still find the value in the moved file; reading nothing shows that
    // the path decides.
    EXPECT_EQ(registry.GetSetting(HKCU, "K", "v"), Variant());
    registry.SaveSetting(HKCU, "K", "v", 2, REG_DWORD);
    // A separate object finds the 2, so the save went to a new file at the path and not to the one
    // moved away.
    EXPECT_EQ(Registry().GetSetting(HKCU, "K", "v"), Variant(2));
}

TEST_F(HivekeepDurability, AnOpenHeldUpByAStoppedProgramGivesUpAsAnUnreadableStore)
{
    // Creates the folder that the holder locks, and a value to read once the lock is gone.
    Registry().SaveSetting(HKCU, "K", "v", 1, REG_DWORD);
    const pid_t holder = stoppedWhileOpening(m_root + "/config/hivekeep");
    ASSERT_GT(holder, 0);
    // The open runs in a child so that waiting for ever fails the test instead of hanging it.
    const pid_t reader = spawn([] {
        Registry registry;
        StoredValue value;
        // Exit status 0 stands for the expected failure; a reader still waiting after 60 seconds
        // is killed and gives -1.
        return registry.query(HKCU, "K", "v", value) == Status::Failed ? 0 : 1;
    });
    EXPECT_EQ(exitStatusWithin(reader, std::chrono::seconds(60)), 0);
    ::kill(holder, SIGKILL);
    // Collecting the killed holder also makes sure that its lock is gone before the last read.
    exitStatus(holder);
    EXPECT_EQ(Registry().GetSetting(HKCU, "K", "v"), Variant(1));
}

TEST_F(HivekeepDurability, DamageAwayFromWhatIsReadIsSetAsideWhenMet)
{
    {
        Registry registry;
        // Saved before the 200 large values, so it lies near the start of the file, away from the
        // damage.
        registry.SaveSetting(HKCU, "Early", "v", std::string("kept"), REG_SZ);
        for (int i = 0; i < 200; ++i)
            registry.SaveSetting(HKCU, "Big\\K" + std::to_string(i), "v", std::string(900, 'x'), REG_SZ);
    }
    // The pages written last hold the last values; the file's start is whole.
    std::string bytes = readFile(userFile());
    constexpr std::size_t Page = 4096;
    // Start of the damage, rounded down to a page boundary. For a file of 409600 bytes: 409600 -
    // 16384 = 393216, which is page 96, so the last four of 100 pages are overwritten.
    const std::size_t from = (bytes.size() - 4 * Page) / Page * Page;
    for (std::size_t i = from; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 13);
    writeFile(userFile(), bytes);

    std::vector<std::string> notices;
    Registry registry;
    registry.setNoticeHandler([&](const std::string& m) { notices.push_back(m); });
    // Opening does not read the whole file: what the call needs is read and found whole.
    EXPECT_EQ(registry.GetSetting(HKCU, "Early", "v"), Variant(std::string("kept")));
    EXPECT_TRUE(notices.empty());
    // Once met, the damage is confirmed and the file set aside as at any other open.
    EXPECT_EQ(registry.GetSetting(HKCU, "Big\\K199", "v"), Variant());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("was damaged"), std::string::npos) << notices[0];
    registry.SaveSetting(HKCU, "After", "v", 1, REG_DWORD);
    EXPECT_EQ(Registry().GetSetting(HKCU, "After", "v"), Variant(1));
    EXPECT_EQ(integrity(userFile()), "ok");
}

}  // namespace
