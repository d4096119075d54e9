// The Registry control's contract, on real store files.

#include "ChildProcess.h"
#include "TempStore.h"

#include <hivekeep/Control.h>
#include <hivekeep/Registry.h>

#include <sqlite3.h>

#include <climits>
#include <sys/stat.h>

using namespace hivekeep;

namespace {

// Exercises a registry-like control whose roots are each kept in an SQLite file, using files in a
// temporary folder. Tests save through the control and read back through GetSetting, which gives
// converted values, or through query and list, which give raw types, bytes and names. Where those
// calls cannot tell enough, tests look behind the control: at the write-ahead log for commits, at
// file modes, at rows inserted with plain SQL, or from a child process under another user. The
// last tests reach the same store through the Control wrapper and the C-style function table. The
// control takes its folders from the environment when it is constructed, so environment changes
// must come before that.
constexpr auto HKCU = RootKeys::HKEY_CURRENT_USER;
// The apostrophe belongs to the key name. In an SQL string literal it would end the text, so saves
// and reads under this path also depend on names being passed to the database properly.
const std::string Kestrin = "SOFTWARE\\Ambrel\\Kestrin'";

// Turns a variant into text that carries its kind as well as its value, so the number 1 and the
// text "1" never compare equal and a failed check prints readably. Text is cut to 40 bytes: two
// long texts with the same beginning look alike here, and a test that cares must compare their
// sizes too.
std::string describe(const Variant& v)
{
    if (const auto* s = std::get_if<std::string>(&v))
        return "text \"" + s->substr(0, 40) + "\"";
    if (const auto* n = std::get_if<int32_t>(&v))
        return "number " + std::to_string(*n);
    if (const auto* b = std::get_if<bool>(&v))
        return *b ? "true" : "false";
    return "nothing";
}

// Transactions committed to a store's write-ahead log: the frames that end a commit, up to
// the first frame left over from before the log was last reset.
int walCommits(const std::string& file)
{
    // Reads the log while the control may still have it open. A log shorter than its 32-byte
    // header, or none at all, counts as no commits.
    const std::string wal = TempStore::readFile(file + "-wal");
    const auto word = [&](std::size_t at) {
        // Log fields are big-endian, so the bytes are joined by hand, first byte highest: 00 00 10
        // 00 gives 4096 on any machine. The caller must make sure that four bytes are there.
        uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(wal[at + i]);
        return value;
    };
    if (wal.size() < 32)
        return 0;
    // The header holds the page size at byte 8, and each frame is a 24-byte header plus one page.
    // With 4096-byte pages a frame takes 4120 bytes, so frames start at 32, 4152, 8272 and so on.
    const std::size_t frame = 24 + word(8);
    int commits = 0;
    for (std::size_t at = 32; at + frame <= wal.size(); at += frame) {
        // A frame belongs to the current log only if its two salts equal those in the log's
        // header. A reset changes the header's salts and leaves old frames in place behind the new
        // ones; without this check they would be counted again.
        if (word(at + 8) != word(16) || word(at + 12) != word(20))
            break;
        // This field is nonzero only in the last frame of a transaction, so a commit that wrote
        // five pages adds 1, not 5.
        commits += word(at + 4) != 0;
    }
    return commits;
}

// Runs SQL on its own connection, as a separate program would. A failed ASSERT leaves only this
// helper, not the test that called it.
void execSql(const std::string& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // The message is allocated by SQLite and must be given back to it; on success it is still
    // null, which sqlite3_free accepts.
    sqlite3_free(error);
    sqlite3_close(db);
}

using HivekeepRegistry = TempStore;

// One save and what it must read back as. An expected value of std::monostate means that the save
// leaves no value behind.
struct SaveCase {
    const char* what;
    Variant value;
    int32_t type;
    Variant expected;
};

TEST_F(HivekeepRegistry, SavedValuesReadBackConvertedToTheirKind)
{
    // Numbers and texts convert both ways, and booleans go through their number: true is -1, so as
    // REG_SZ it becomes the text "-1". Text that gives no 32-bit number stores nothing rather than
    // 0: "2147483647" is kept, "2147483648" is one too many. Nothing itself does convert, to 0 or
    // to empty text. The first two rows must stay first, because the checks after the loop read
    // them as Value0 and Value1.
    const SaveCase cases[] = {
        {"text as REG_SZ", std::string("abc"), REG_SZ, std::string("abc")},
        {"true as REG_DWORD is -1", true, REG_DWORD, -1},
        {"false as REG_DWORD", false, REG_DWORD, 0},
        {"nothing as REG_DWORD is 0", std::monostate{}, REG_DWORD, 0},
        {"nothing as REG_SZ is empty text", std::monostate{}, REG_SZ, std::string()},
        {"number as REG_SZ", 42, REG_SZ, std::string("42")},
        {"true as REG_SZ", true, REG_SZ, std::string("-1")},
        {"false as REG_SZ", false, REG_SZ, std::string("0")},
        {"smallest number", INT32_MIN, REG_DWORD, INT32_MIN},
        {"numeric text as REG_DWORD", std::string("12"), REG_DWORD, 12},
        {"numeric text with spaces and sign", std::string(" -7 "), REG_DWORD, -7},
        {"largest number as text", std::string("2147483647"), REG_DWORD, INT32_MAX},
        {"smallest number as text", std::string("-2147483648"), REG_DWORD, INT32_MIN},
        {"half rounds to even, down", std::string("2.5"), REG_DWORD, 2},
        {"half rounds to even, up", std::string("3.5"), REG_DWORD, 4},
        {"\"True\" as REG_DWORD", std::string("True"), REG_DWORD, -1},
        {"letters as REG_DWORD store nothing", std::string("abc"), REG_DWORD, std::monostate{}},
        {"empty text as REG_DWORD stores nothing", std::string(), REG_DWORD, std::monostate{}},
        {"number past 32 bits stores nothing", std::string("2147483648"), REG_DWORD, std::monostate{}},
        {"path-like text keeps its backslashes", std::string("C:\\Games\\Kestrin.kgm"), REG_SZ,
         std::string("C:\\Games\\Kestrin.kgm")},
        {"UTF-8 text", std::string("Ånne 名前"), REG_SZ, std::string("Ånne 名前")},
        {"value type 2 stores nothing", std::string("abc"), 2, std::monostate{}},
    };
    Registry registry;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh name for each row, so a row that should store nothing cannot pass or fail on
        // what an earlier row left.
        const std::string name = "Value" + std::to_string(n++);
        registry.SaveSetting(HKCU, Kestrin, name, c.value, c.type);
        EXPECT_EQ(describe(registry.GetSetting(HKCU, Kestrin, name)), describe(c.expected));
        // A second object, with its own connection, sees the same.
        EXPECT_EQ(describe(Registry().GetSetting(HKCU, Kestrin, name)), describe(c.expected));
    }

    // GetSetting shows only converted values; query shows the type and bytes as they lie in the
    // store.
    StoredValue stored;
    ASSERT_EQ(registry.query(HKCU, Kestrin, "Value0", stored), Status::Ok);
    EXPECT_EQ(stored.type, REG_SZ);
    EXPECT_EQ(stored.data, "abc");  // three bytes, no terminating zero
    ASSERT_EQ(registry.query(HKCU, Kestrin, "Value1", stored), Status::Ok);
    EXPECT_EQ(stored.type, REG_DWORD);
    // -1 in 32 bits is four 0xff bytes, whichever byte order the number is stored in.
    EXPECT_EQ(stored.data, std::string(4, '\xff'));
}

// Both saves have a valid path but store no value, one for its type and one for its text. The
// listing tells the two effects apart: Ok means that the key exists, the empty list that no value
// came with it. Invalid paths and names behave differently and create nothing.
TEST_F(HivekeepRegistry, KeysAreCreatedOnWriteEvenWhenNothingIsStored)
{
    Registry registry;
    registry.SaveSetting(HKCU, "A\\Typed", "x", std::string("abc"), 2);
    registry.SaveSetting(HKCU, "A\\Unconvertible", "x", std::string("abc"), REG_DWORD);
    for (const char* path : {"A\\Typed", "A\\Unconvertible"}) {
        SCOPED_TRACE(path);
        KeyListing listing;
        ASSERT_EQ(registry.list(HKCU, path, listing), Status::Ok);
        EXPECT_TRUE(listing.values.empty());
    }
}

TEST_F(HivekeepRegistry, NamesMatchWithoutRegardToCaseAndKeepTheirFirstSpelling)
{
    Registry registry;
    registry.SaveSetting(HKCU, Kestrin, "GameStyle", 2, REG_DWORD);
    EXPECT_EQ(describe(registry.GetSetting(HKCU, "software\\AMBREL\\kestrin'", "Gamestyle")), "number 2");

    // Writing under other spellings replaces the one value and keeps the names as first written.
    registry.SaveSetting(HKCU, "SoftWare\\ambrel\\KESTRIN'", "GAMESTYLE", std::string("1"), REG_SZ);
    // The empty path lists the root itself. A single subkey shows that the second spelling found
    // the existing key instead of making one beside it.
    KeyListing root;
    ASSERT_EQ(registry.list(HKCU, "", root), Status::Ok);
    EXPECT_EQ(root.subKeys, std::vector<std::string>{"SOFTWARE"});
    KeyListing key;
    ASSERT_EQ(registry.list(HKCU, Kestrin, key), Status::Ok);
    // Must stop the test on failure, since the next lines index the first value.
    ASSERT_EQ(key.values.size(), 1u);
    EXPECT_EQ(key.values[0].name, "GameStyle");
    // Replacing a value changes its type along with its data, here from REG_DWORD to REG_SZ; only
    // the name's spelling survives from the first write.
    EXPECT_EQ(key.values[0].type, REG_SZ);
    EXPECT_EQ(describe(registry.GetSetting(HKCU, Kestrin, "gamestyle")), "text \"1\"");

    // Case folding is ASCII only: other letters are different names.
    registry.SaveSetting(HKCU, Kestrin, "Å", 1, REG_DWORD);
    EXPECT_EQ(describe(registry.GetSetting(HKCU, Kestrin, "å")), "nothing");
}

TEST_F(HivekeepRegistry, MissingValuesKeysAndStoresReadAsNothingWithoutCreatingAnything)
{
    Registry registry;
    EXPECT_EQ(describe(registry.GetSetting(HKCU, Kestrin, "Name")), "nothing");
    // The read above must not open the store in a way that creates it.
    EXPECT_FALSE(std::filesystem::exists(userFile()));

    registry.SaveSetting(HKCU, Kestrin, "Name", std::string("Ann"), REG_SZ);
    // The store exists from here on, and each read misses for another reason: a name that is only
    // a prefix, a missing subkey, a parent key that holds no such value, a root without a file,
    // and a root given as a bare number.
    EXPECT_EQ(describe(registry.GetSetting(HKCU, Kestrin, "Nam")), "nothing");
    EXPECT_EQ(describe(registry.GetSetting(HKCU, Kestrin + "\\Mail", "Name")), "nothing");
    EXPECT_EQ(describe(registry.GetSetting(HKCU, "SOFTWARE", "Name")), "nothing");
    EXPECT_EQ(describe(registry.GetSetting(RootKeys::HKEY_CLASSES_ROOT, Kestrin, "Name")), "nothing");
    EXPECT_EQ(describe(registry.GetSetting(static_cast<RootKeys>(0x80000004u), Kestrin, "Name")), "nothing");
}

TEST_F(HivekeepRegistry, ValuesOfOtherKindsReadAsNothing)
{
    Registry registry;
    // This row supplies the key_id that the SQL below copies. The first INSERT needs no WHERE
    // because this is the only row; the second must name Seed, because Raw is by then a second row
    // and would be copied as well.
    registry.SaveSetting(HKCU, Kestrin, "Seed", 1, REG_DWORD);
    // As another program that shares the store might leave them: raw bytes, a short number.
    execSql(userFile(), "INSERT INTO vals SELECT key_id, 'Raw', 'raw', 3, x'0102' FROM vals;"
                        "INSERT INTO vals SELECT key_id, 'Short', 'short', 4, x'010203' FROM vals "
                        "WHERE name = 'Seed';");
    // Neither row is text or a whole number: Raw has type 3, and Short claims to be a REG_DWORD
    // but holds three bytes instead of four.
    EXPECT_EQ(describe(registry.GetSetting(HKCU, Kestrin, "Raw")), "nothing");
    EXPECT_EQ(describe(registry.GetSetting(HKCU, Kestrin, "Short")), "nothing");
    StoredValue raw;
    // The value is there all the same: query hands out types that GetSetting cannot convert, and
    // still matches the name without regard to case.
    ASSERT_EQ(registry.query(HKCU, Kestrin, "raw", raw), Status::Ok);
    EXPECT_EQ(raw.type, 3);
    EXPECT_EQ(raw.data, std::string("\x01\x02", 2));
}

// One save, always as REG_SZ, and whether it must be kept. The fields are std::string so that they
// can hold NUL bytes.
struct LimitCase {
    const char* what;
    std::string path;
    std::string name;
    std::string value;
    bool stored;
};

// Builds a path of `depth` one-letter keys: 3 gives k\k\k. The first key is there before the loop,
// which therefore starts at 1; a depth of 0 also gives one key.
std::string deepPath(std::size_t depth)
{
    std::string path = "k";
    for (std::size_t i = 1; i < depth; ++i)
        path += "\\k";
    return path;
}

TEST_F(HivekeepRegistry, BadPathsNamesAndTextsAreRefusedBeforeAnythingIsWritten)
{
    // Limits come in pairs, the largest size that is kept and one more that is refused, such as
    // 255 and 256 bytes for a key name. Rows with a NUL give the length explicitly, as a plain
    // literal would end at the NUL and test just "A". The byte 0xff never occurs in UTF-8, and
    // 0xc3 starts a character that is not finished.
    const LimitCase cases[] = {
        {"doubled backslash", "A\\\\B", "n", "v", false},
        {"leading backslash", "\\A", "n", "v", false},
        {"trailing backslash", "A\\", "n", "v", false},
        {"key name over 255 bytes", std::string(256, 'k'), "n", "v", false},
        {"key name of 255 bytes", std::string(255, 'k'), "n", "v", true},
        {"path deeper than 512 keys", deepPath(513), "n", "v", false},
        {"path 512 keys deep", deepPath(512), "n", "v", true},
        {"NUL in the path", std::string("A\0B", 3), "n", "v", false},
        {"path not UTF-8", "A\xff", "n", "v", false},
        {"NUL in the name", "A", std::string("n\0m", 3), "v", false},
        {"name over 16383 bytes", "A", std::string(16384, 'n'), "v", false},
        {"name of 16383 bytes", "A", std::string(16383, 'n'), "v", true},
        {"NUL in the text", "A", "n", std::string("v\0w", 3), false},
        {"text over 1 MiB", "A", "n", std::string(MaxTextBytes + 1, 'v'), false},
        {"text of 1 MiB", "A", "n", std::string(MaxTextBytes, 'v'), true},
        {"text not UTF-8", "A", "n", "\xc3", false},
        {"values at the root", "", "n", "v", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts without a store file, otherwise the existence check at the end would see
        // the file of an earlier row.
        std::filesystem::remove(userFile());
        {
            // The inner scope destroys the control before the file is looked at, and before the
            // next row removes it.
            Registry registry;
            registry.SaveSetting(HKCU, c.path, c.name, c.value, REG_SZ);
            const Variant read = registry.GetSetting(HKCU, c.path, c.name);
            EXPECT_EQ(describe(read), describe(c.stored ? Variant(c.value) : Variant()));
            // describe() compares only the first 40 bytes, so a text of 1 MiB cut short would pass
            // without this size check.
            if (c.stored) {
                EXPECT_EQ(std::get<std::string>(read).size(), c.value.size());
            }
        }
        // Refused means refused up front: not even the store file was made.
        EXPECT_EQ(std::filesystem::exists(userFile()), c.stored);
    }
}

TEST_F(HivekeepRegistry, EachRootKeepsItsOwnFileAndARefusedWriteIsNothing)
{
    Registry registry;
    // The same key and name under all four roots, differing only in the text: if two roots shared
    // a file, the later save would replace the earlier one and a read below would show it.
    registry.SaveSetting(HKCU, "K", "n", std::string("user"), REG_SZ);
    registry.SaveSetting(RootKeys::HKEY_CLASSES_ROOT, "K", "n", std::string("classes"), REG_SZ);
    registry.SaveSetting(RootKeys::HKEY_LOCAL_MACHINE, "K", "n", std::string("machine"), REG_SZ);
    registry.SaveSetting(RootKeys::HKEY_USERS, "K", "n", std::string("users"), REG_SZ);
    EXPECT_EQ(describe(registry.GetSetting(HKCU, "K", "n")), "text \"user\"");
    EXPECT_EQ(describe(registry.GetSetting(RootKeys::HKEY_CLASSES_ROOT, "K", "n")), "text \"classes\"");
    EXPECT_EQ(describe(registry.GetSetting(RootKeys::HKEY_LOCAL_MACHINE, "K", "n")), "text \"machine\"");
    EXPECT_EQ(describe(registry.GetSetting(RootKeys::HKEY_USERS, "K", "n")), "text \"users\"");
    EXPECT_TRUE(std::filesystem::exists(m_root + "/system/HKEY_LOCAL_MACHINE.db"));
    EXPECT_TRUE(std::filesystem::exists(m_root + "/config/hivekeep/HKEY_CLASSES_ROOT.db"));
    // The folder of the per-user stores is open to its owner alone, with nothing for group or
    // others.
    EXPECT_EQ(std::filesystem::status(m_root + "/config/hivekeep").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    // A system folder that cannot be made (even by root: a file stands in the way).
    writeFile(m_root + "/blocker", "x");
    ::setenv("HIVEKEEP_SYSTEM_DIR", (m_root + "/blocker/hivekeep").c_str(), 1);
    // A new control is needed here, because the first one keeps the system folder it was
    // constructed with.
    Registry refused;
    refused.SaveSetting(RootKeys::HKEY_LOCAL_MACHINE, "K", "n", std::string("x"), REG_SZ);
    // SaveSetting lets the failure pass quietly, so it shows only as a missing value; save()
    // returns it as a status.
    EXPECT_EQ(describe(refused.GetSetting(RootKeys::HKEY_LOCAL_MACHINE, "K", "n")), "nothing");
    EXPECT_EQ(refused.save(RootKeys::HKEY_LOCAL_MACHINE, "K", "n", std::string("x"), REG_SZ), Status::Failed);
}

// Permission bits of a file, or 0 when it cannot be examined. A missing file therefore fails a
// comparison with a mode such as 0600 instead of passing unnoticed.
mode_t modeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A control keeps the folders it was made with, so one handed to another thread reads no
// environment there; the next control takes the folders as they then are.
TEST_F(HivekeepRegistry, AControlKeepsTheFoldersItWasMadeWith)
{
    // Must be constructed before the environment changes. Its first save comes after the change
    // and still goes to the old folder, which shows that the folders are fixed at construction and
    // not at first use.
    Registry before;
    ::setenv("XDG_CONFIG_HOME", (m_root + "/later").c_str(), 1);
    before.SaveSetting(RootKeys::HKEY_CLASSES_ROOT, "K", "n", std::string("before"), REG_SZ);
    Registry after;
    after.SaveSetting(RootKeys::HKEY_CLASSES_ROOT, "K", "n", std::string("after"), REG_SZ);
    EXPECT_TRUE(std::filesystem::exists(m_root + "/config/hivekeep/HKEY_CLASSES_ROOT.db"));
    // Both controls use the same root, key and name, so each reading its own text means that two
    // separate files are in use.
    EXPECT_EQ(describe(before.GetSetting(RootKeys::HKEY_CLASSES_ROOT, "K", "n")), "text \"before\"");
    EXPECT_EQ(describe(after.GetSetting(RootKeys::HKEY_CLASSES_ROOT, "K", "n")), "text \"after\"");
    EXPECT_TRUE(std::filesystem::exists(m_root + "/later/hivekeep/HKEY_CLASSES_ROOT.db"));
}

TEST_F(HivekeepRegistry, PerUserStoresAreTheUsersAloneAndSystemStoresReadableByAll)
{
    // The umask belongs to the whole process, so the caller's is kept here and put back at the end
    // of the test.
    const mode_t savedUmask = ::umask(022);
    // The per-user stores may hold mail account details.
    const struct {
        RootKeys root;
        std::string file;
        mode_t mode;
        bool log;  ///< keeps write-ahead log and shared-memory files while open
    } roots[] = {
        {HKCU, "/config/hivekeep/HKEY_CURRENT_USER.db", 0600, true},
        {RootKeys::HKEY_CLASSES_ROOT, "/config/hivekeep/HKEY_CLASSES_ROOT.db", 0600, true},
        {RootKeys::HKEY_LOCAL_MACHINE, "/system/HKEY_LOCAL_MACHINE.db", 0644, false},
        {RootKeys::HKEY_USERS, "/system/HKEY_USERS.db", 0644, false},
    };
    // The umask must not decide the modes. Under 077 a file asked for as 0644 would come out as
    // 0600, unreadable to other users; under 0 nothing is taken away, and a per-user file would
    // keep whatever group and other bits it was created with.
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
        // The trace prints the mask in decimal: 022 appears as 18 and 077 as 63.
        SCOPED_TRACE("umask " + std::to_string(mask));
        // A umask acts only when something is created, so the folders and files of the previous
        // round have to go first.
        std::filesystem::remove_all(m_root + "/config");
        std::filesystem::remove_all(m_root + "/system");
        ::umask(mask);
        // Has to stay alive through the checks below, as the -wal and -shm files are looked at
        // while the stores are open.
        Registry registry;
        for (const auto& r : roots)
            registry.SaveSetting(r.root, "K", "n", std::string("x"), REG_SZ);
        for (const auto& r : roots) {
            SCOPED_TRACE(r.file);
            EXPECT_EQ(modeOf(m_root + r.file), r.mode);
            if (r.log) {
                EXPECT_EQ(modeOf(m_root + r.file + "-wal"), r.mode);
                EXPECT_EQ(modeOf(m_root + r.file + "-shm"), r.mode);
            }
        }
        EXPECT_EQ(modeOf(m_root + "/system"), 0755u);  // made by us: readable whatever the umask
    }
    ::umask(022);

    // Files an earlier version left readable, in a folder the user made readable, are
    // tightened at the next open.
    std::filesystem::remove_all(m_root + "/config");
    std::filesystem::create_directories(m_root + "/config/hivekeep");
    ::chmod((m_root + "/config/hivekeep").c_str(), 0755);
    // This connection stays open until the modes are checked. SQLite normally deletes the -wal and
    // -shm files when the last connection closes, and then there would be nothing left to tighten.
    sqlite3* old = nullptr;
    ASSERT_EQ(sqlite3_open(userFile().c_str(), &old), SQLITE_OK);
    // Switching to WAL and writing a table brings both side files into being, so the chmod calls
    // below find them.
    ASSERT_EQ(sqlite3_exec(old, "PRAGMA journal_mode = WAL; CREATE TABLE t(x);", nullptr, nullptr, nullptr), SQLITE_OK);
    for (const char* suffix : {"", "-wal", "-shm"})
        ASSERT_EQ(::chmod((userFile() + suffix).c_str(), 0644), 0) << suffix;
    // A read is enough to tighten the modes; no save is needed.
    EXPECT_EQ(describe(Registry().GetSetting(HKCU, "K", "n")), "nothing");
    for (const char* suffix : {"", "-wal", "-shm"})
        EXPECT_EQ(modeOf(userFile() + suffix), 0600u) << suffix;
    sqlite3_close(old);
    ::umask(savedUmask);
}

// Failed must stay distinct from NotFound: a caller told that a value is missing might go on as if
// the store were empty. The checks run in a child process, because giving up root there leaves the
// test process as it was.
TEST_F(HivekeepRegistry, AStoreOutOfReachIsAFailureNotAMissingValue)
{
    const struct {
        const char* what;
        std::function<void(const std::string& folder)> prepare;
        bool asOtherUser;
    } cases[] = {
        {"its folder is a file", [](const std::string& folder) { writeFile(folder, "x"); }, false},
        {"another user's private folder",
         [this](const std::string&) {
             // Makes a real store in a folder private to its owner. The temporary control is gone
             // before the child is spawned, and the folders above are opened up so that only the
             // private one stands in the way.
             Registry().SaveSetting(HKCU, "K", "v", 1, REG_DWORD);
             ::chmod(m_root.c_str(), 0755);
             ::chmod((m_root + "/config").c_str(), 0755);
             // Permission bits do not stop root, so for root the child changes user instead; an
             // ordinary user cannot do that and shuts the folder to itself.
             if (::getuid() != 0)  // a user cannot be someone else here: a folder shut to all
                 ::chmod((m_root + "/config/hivekeep").c_str(), 0);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(m_root + "/config");
        c.prepare(m_root + "/config/hivekeep");
        const pid_t child = spawn([&] {
            // 10 cannot be mistaken for a count of wrong answers, which reaches five at most.
            if (c.asOtherUser && ::getuid() == 0 && !becomeNobody())
                return 10;
            // Constructed after the change of user, so that everything the control does happens
            // without root's rights.
            Registry registry;
            StoredValue value;
            KeyListing listing;
            int wrong = 0;
            wrong += registry.query(HKCU, "K", "v", value) != Status::Failed;
            wrong += registry.list(HKCU, "K", listing) != Status::Failed;
            wrong += registry.removeValue(HKCU, "K", "v") != Status::Failed;
            wrong += registry.removeKey(HKCU, "K") != Status::Failed;
            // GetSetting has no status to return, so even an unreachable store reads as nothing
            // here.
            wrong += registry.GetSetting(HKCU, "K", "v") != Variant();
            return wrong;
        });
        EXPECT_EQ(exitStatus(child), 0);
    }
}

TEST_F(HivekeepRegistry, DeletingValuesAndKeys)
{
    Registry registry;
    registry.SaveSetting(HKCU, Kestrin, "Name", std::string("Ann"), REG_SZ);
    registry.SaveSetting(HKCU, Kestrin, "Scan", 1, REG_DWORD);
    registry.SaveSetting(HKCU, Kestrin + "\\Mail", "User", std::string("ann"), REG_SZ);

    registry.DeleteSetting(HKCU, Kestrin, "NAME");
    EXPECT_EQ(describe(registry.GetSetting(HKCU, Kestrin, "Name")), "nothing");
    EXPECT_EQ(describe(registry.GetSetting(HKCU, Kestrin, "Scan")), "number 1");
    // The value is already gone, and a second removal says so instead of reporting success.
    EXPECT_EQ(registry.removeValue(HKCU, Kestrin, "Name"), Status::NotFound);

    // A key with subkeys stays, as the desktop store's own delete leaves it.
    registry.DeleteKey(HKCU, Kestrin);
    EXPECT_EQ(describe(registry.GetSetting(HKCU, Kestrin, "Scan")), "number 1");
    // DeleteKey above gave no sign of its refusal; removeKey names the reason, the subkey Mail.
    EXPECT_EQ(registry.removeKey(HKCU, Kestrin), Status::NotEmpty);

    registry.DeleteKey(HKCU, Kestrin + "\\mail");
    EXPECT_EQ(describe(registry.GetSetting(HKCU, Kestrin + "\\Mail", "User")), "nothing");
    // With Mail gone the key can be deleted although it still holds the value Scan: only subkeys
    // keep a key in place, values go with it.
    registry.DeleteKey(HKCU, Kestrin);
    KeyListing listing;
    EXPECT_EQ(registry.list(HKCU, Kestrin, listing), Status::NotFound);
    // The empty path means the root itself, which cannot be removed.
    EXPECT_EQ(registry.removeKey(HKCU, ""), Status::Invalid);

    // The whole tree goes at once, and a key of the same name starts empty.
    registry.SaveSetting(HKCU, "T\\A\\B", "v", 1, REG_DWORD);
    registry.SaveSetting(HKCU, "T\\C", "v", 2, REG_DWORD);
    registry.SaveSetting(HKCU, "Kept", "v", 3, REG_DWORD);
    EXPECT_EQ(registry.removeTree(HKCU, "t"), Status::Ok);
    // Makes the same path again but saves w, not v. If the old value had outlived its tree, the
    // read of v below would find it.
    registry.SaveSetting(HKCU, "T\\A\\B", "w", 1, REG_DWORD);
    EXPECT_EQ(describe(registry.GetSetting(HKCU, "T\\A\\B", "v")), "nothing");
    EXPECT_EQ(describe(registry.GetSetting(HKCU, "T\\C", "v")), "nothing");
    EXPECT_EQ(describe(registry.GetSetting(HKCU, "Kept", "v")), "number 3");
}

TEST_F(HivekeepRegistry, EverySaveIsOneTransactionAndReadsWriteNothing)
{
    Registry registry;
    // Creates the store and its log beforehand, so the commits of that setup are part of the
    // starting count and not of the save being measured.
    registry.SaveSetting(HKCU, "Warm", "v", 1, REG_DWORD);
    const int before = walCommits(userFile());
    // Guards the comparisons below: a log that could not be read would also count as 0.
    ASSERT_GT(before, 0);
    registry.SaveSetting(HKCU, Kestrin + "\\Mail", "User", std::string("ann"), REG_SZ);
    EXPECT_EQ(walCommits(userFile()), before + 1);  // four new keys and a value, one commit
    // A hit, a miss and a save refused for its doubled backslash: none of them may add a commit.
    registry.GetSetting(HKCU, Kestrin + "\\Mail", "User");
    registry.GetSetting(HKCU, Kestrin, "Missing");
    registry.SaveSetting(HKCU, "Bad\\\\Path", "v", 1, REG_DWORD);
    EXPECT_EQ(walCommits(userFile()), before + 1);
}

TEST_F(HivekeepRegistry, EnabledAndSizeArePlainDataWithoutEffect)
{
    Registry registry;
    EXPECT_TRUE(registry.Enabled());
    registry.setEnabled(false);
    EXPECT_FALSE(registry.Enabled());
    // Being disabled does not stop the control from saving and reading.
    registry.SaveSetting(HKCU, Kestrin, "Name", std::string("Ann"), REG_SZ);
    EXPECT_EQ(describe(registry.GetSetting(HKCU, Kestrin, "Name")), "text \"Ann\"");

    // The size stays 540 by 540 whatever is asked for, zero and negative sizes included.
    for (const auto& [w, h] : {std::pair{0, 0}, {1, 99999}, {540, 540}, {-5, 7200}}) {
        registry.Resize(w, h);
        EXPECT_EQ(registry.Width(), 540);
        EXPECT_EQ(registry.Height(), 540);
    }
}

TEST_F(HivekeepRegistry, ControlCallsTheInstanceByMemberIdentifier)
{
    {
        // The library may not be unloaded while this control lives. The enclosing block ends its
        // life, so the last check can expect HK_S_OK.
        Control reg1;
        ASSERT_TRUE(reg1.valid());
        EXPECT_EQ(DllCanUnloadNow(), HK_S_FALSE);
        reg1.SaveSetting(HKCU, Kestrin, "GameStyle", 2, REG_DWORD);
        reg1.SaveSetting(HKCU, Kestrin, "AutoMail", true, REG_DWORD);
        reg1.SaveSetting(HKCU, Kestrin, "Name", std::string("Ann"), REG_SZ);
        EXPECT_EQ(describe(reg1.GetSetting(HKCU, Kestrin, "Gamestyle")), "number 2");
        // The stored form is a REG_DWORD, so true comes back as the number -1 and not as a
        // boolean.
        EXPECT_EQ(describe(reg1.GetSetting(HKCU, Kestrin, "AutoMail")), "number -1");
        EXPECT_EQ(describe(reg1.GetSetting(HKCU, Kestrin, "Name")), "text \"Ann\"");
        EXPECT_EQ(describe(reg1.GetSetting(HKCU, Kestrin, "Missing")), "nothing");
        reg1.DeleteSetting(HKCU, Kestrin, "Name");
        // Read through a separate Registry, which shows that the wrapper's deletion reached the
        // shared store.
        EXPECT_EQ(describe(Registry().GetSetting(HKCU, Kestrin, "Name")), "nothing");
        EXPECT_TRUE(reg1.Enabled());
        reg1.setEnabled(false);
        EXPECT_FALSE(reg1.Enabled());
    }
    EXPECT_EQ(DllCanUnloadNow(), HK_S_OK);
}

TEST_F(HivekeepRegistry, InvokeRefusesUnknownMembersAndArgumentsThatDoNotFit)
{
    HkClassFactory* factory = nullptr;
    ASSERT_EQ(DllGetClassObject("Hivekeep.Registry", &factory), HK_S_OK);
    HkRegistry* object = nullptr;
    ASSERT_EQ(factory->lpVtbl->CreateInstance(factory, &object), HK_S_OK);
    // The object does not depend on the factory, which can be released as soon as the object is
    // made.
    factory->lpVtbl->Release(factory);

    // A modifiable copy, as the variants take a plain pointer to its characters. They own nothing,
    // so this string must stay unchanged and outlive them.
    std::string path = Kestrin;
    const auto text = [](std::string& s) { return HkVariant{HK_VT_BSTR, 0, s.data(), s.size()}; };
    // The root travels as a signed 32-bit number, so 0x80000001 becomes -2147483647.
    const HkVariant root{HK_VT_I4, static_cast<int32_t>(0x80000001u), nullptr, 0};
    // Root, key path and value name. The path doubles as the name, which matches no value, so the
    // last case below succeeds with an empty result.
    HkVariant three[3] = {root, text(path), text(path)};
    HkVariant rootAsText[3] = {text(path), text(path), text(path)};
    struct {
        const char* what;
        int32_t member;
        uint32_t flags;
        HkVariant* args;
        uint32_t count;
        HkResult expected;
    } const cases[] = {
        {"unknown member", 0x60030003, HK_INVOKE_METHOD, three, 3, HK_E_MEMBERNOTFOUND},
        {"method called as a property", HK_DISPID_GETSETTING, HK_INVOKE_PROPERTYPUT, three, 3, HK_E_MEMBERNOTFOUND},
        {"too few arguments", HK_DISPID_SAVESETTING, HK_INVOKE_METHOD, three, 3, HK_E_BADPARAMCOUNT},
        {"too many arguments", HK_DISPID_DELETEKEY, HK_INVOKE_METHOD, three, 3, HK_E_BADPARAMCOUNT},
        {"root given as text", HK_DISPID_GETSETTING, HK_INVOKE_METHOD, rootAsText, 3, HK_E_TYPEMISMATCH},
        {"arguments missing", HK_DISPID_GETSETTING, HK_INVOKE_METHOD, nullptr, 3, HK_E_POINTER},
        {"a method that finds nothing", HK_DISPID_GETSETTING, HK_INVOKE_METHOD, three, 3, HK_S_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as the number 7 so that the check for HK_VT_EMPTY proves something: Invoke must
        // clear the result on refusals too, not just leave it alone.
        HkVariant result{HK_VT_I4, 7, nullptr, 0};
        EXPECT_EQ(object->lpVtbl->Invoke(object, c.member, c.flags, c.args, c.count, &result), c.expected);
        EXPECT_EQ(result.vt, HK_VT_EMPTY);
    }
    object->lpVtbl->Release(object);
}

}  // namespace
