#include "Store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace hivekeep::detail {
namespace {

// Long enough to ride out another program's whole write, short enough not to hang a caller.
constexpr int BusyTimeoutMs = 10000;
// Opening holds the folder's lock for milliseconds; a holder that keeps it this long is stopped
// or stuck (Ctrl-Z on a tool mid-open), and the game's start-up must not wait on it for ever.
constexpr auto FolderLockWait = std::chrono::seconds(5);
// "HvKp": marks the file as a hivekeep store for tools that look at the header.
constexpr int ApplicationId = 0x48764B70;

const char* const Schema = R"sql(
BEGIN IMMEDIATE;
CREATE TABLE IF NOT EXISTS keys(
    id INTEGER PRIMARY KEY,
    parent INTEGER NOT NULL,
    name TEXT NOT NULL,
    name_lower TEXT NOT NULL,
    UNIQUE(parent, name_lower));
CREATE TABLE IF NOT EXISTS vals(
    key_id INTEGER NOT NULL,
    name TEXT NOT NULL,
    name_lower TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    PRIMARY KEY(key_id, name_lower)) WITHOUT ROWID;
PRAGMA application_id = 1215712112;
PRAGMA user_version = 1;
COMMIT;
)sql";
static_assert(ApplicationId == 1215712112);

// The root itself is key 0; it has no row.
#define HK_TREE                                                                                                        \
    "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "                                                                 \
    "SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) "

const char* const Sql[Store::StatementCount] = {
    "BEGIN",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SELECT id FROM keys WHERE parent = ?1 AND name_lower = ?2",
    "INSERT INTO keys(parent, name, name_lower) VALUES(?1, ?2, ?3)",
    "SELECT name, type, data FROM vals WHERE key_id = ?1 AND name_lower = ?2",
    "INSERT INTO vals(key_id, name, name_lower, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(key_id, name_lower) DO UPDATE SET type = excluded.type, data = excluded.data",
    "DELETE FROM vals WHERE key_id = ?1 AND name_lower = ?2",
    "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1",
    "DELETE FROM vals WHERE key_id = ?1",
    "DELETE FROM keys WHERE id = ?1",
    HK_TREE "DELETE FROM vals WHERE key_id IN tree",
    HK_TREE "DELETE FROM keys WHERE id IN tree",
    "SELECT name FROM keys WHERE parent = ?1 ORDER BY name_lower",
    "SELECT name, type, data FROM vals WHERE key_id = ?1 ORDER BY name_lower",
};
#undef HK_TREE

struct SqlError {
    int code;
};

bool isDamage(int code)
{
    code &= 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// One use of a cached statement; resetting it afterwards releases its read lock. Bound values
// are copied, so temporaries may be bound.
class Use {
public:
    explicit Use(sqlite3_stmt* statement) : m_s(statement) {}
    ~Use()
    {
        sqlite3_reset(m_s);
        sqlite3_clear_bindings(m_s);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    Use& integer(int index, int64_t value)
    {
        check(sqlite3_bind_int64(m_s, index, value));
        return *this;
    }
    Use& text(int index, std::string_view value)
    {
        check(sqlite3_bind_text(m_s, index, value.empty() ? "" : value.data(), static_cast<int>(value.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Use& blob(int index, std::string_view value)
    {
        check(sqlite3_bind_blob(m_s, index, value.empty() ? "" : value.data(), static_cast<int>(value.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    bool step()
    {
        const int rc = sqlite3_step(m_s);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw SqlError{rc};
    }
    void run()
    {
        while (step()) {
        }
    }
    int64_t integerAt(int column) { return sqlite3_column_int64(m_s, column); }
    std::string bytesAt(int column)
    {
        const void* data = sqlite3_column_blob(m_s, column);
        const int size = sqlite3_column_bytes(m_s, column);
        return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
    }

private:
    static void check(int rc)
    {
        if (rc != SQLITE_OK)
            throw SqlError{rc};
    }
    sqlite3_stmt* m_s;
};

// A transaction that rolls back unless committed.
class Transaction {
public:
    Transaction(sqlite3_stmt* begin, sqlite3_stmt* commit, sqlite3_stmt* rollback)
        : m_commit(commit), m_rollback(rollback)
    {
        Use(begin).run();
    }
    ~Transaction()
    {
        if (!m_done) {
            sqlite3_step(m_rollback);
            sqlite3_reset(m_rollback);
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit()
    {
        Use(m_commit).run();
        m_done = true;
    }

private:
    sqlite3_stmt* m_commit;
    sqlite3_stmt* m_rollback;
    bool m_done = false;
};

// Serialises opening, checking and setting aside between processes. Best effort where the
// folder cannot be opened for it; but a lock another program will not give up is a failure.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder) : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd < 0)
            return;
        // flock cannot time out, so poll, backing off from 1 to 50 ms.
        const auto deadline = std::chrono::steady_clock::now() + FolderLockWait;
        auto pause = std::chrono::milliseconds(1);
        while (::flock(m_fd, LOCK_EX | LOCK_NB) == -1) {
            if (errno == EINTR)
                continue;
            const auto now = std::chrono::steady_clock::now();
            if (errno != EWOULDBLOCK || now >= deadline) {
                m_timedOut = errno == EWOULDBLOCK;
                return;
            }
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool timedOut() const { return m_timedOut; }

private:
    int m_fd;
    bool m_timedOut = false;
};

std::string folderOf(const std::string& file)
{
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? std::string(".") : file.substr(0, slash ? slash : 1);
}

bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Folders made here get their mode whatever the umask: a system folder must stay readable.
bool makeFolders(const std::string& folder, mode_t mode)
{
    for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/')
            continue;
        const std::string part = folder.substr(0, pos);
        if (::mkdir(part.c_str(), mode) == 0)
            ::chmod(part.c_str(), mode);
        else if (errno != EEXIST)
            return false;
    }
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Takes group and other access away from a file of the user's own store. Only regular files:
// a special file put in the store's place is no store and is left to fail at open.
void makePrivate(const std::string& path, int follow)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | follow);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
        ::fchmod(fd, st.st_mode & 0700);
    ::close(fd);
}

// Makes the store file, if missing, with its kind's mode whatever the umask (SQLite gives its
// log, journal and shared-memory files the mode of the database), and tightens a private
// store's files left readable by earlier versions.
void prepareFile(const std::string& file, bool isPrivate)
{
    const mode_t mode = isPrivate ? 0600 : 0644;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
        ::fchmod(fd, mode);
        ::close(fd);
        return;
    }
    if (!isPrivate)
        return;
    makePrivate(file, 0);
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        makePrivate(file + suffix, O_NOFOLLOW);
}

enum class Check { Ok, Damaged, Unavailable };

// What one statement says about the file: damaged, or the first column of its first row.
Check runCheck(sqlite3* db, const char* sql, const char* expected)
{
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        return isDamage(rc) ? Check::Damaged : Check::Unavailable;
    }
    Check result = Check::Unavailable;
    rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement, 0);
        result = !expected || (text && std::strcmp(reinterpret_cast<const char*>(text), expected) == 0)
                     ? Check::Ok
                     : Check::Damaged;
    } else if (isDamage(rc)) {
        result = Check::Damaged;
    }
    sqlite3_finalize(statement);
    return result;
}

// Every page of the file: costs a read of the whole store, so only once damage has been met.
Check fullCheck(sqlite3* db) { return runCheck(db, "PRAGMA quick_check", "ok"); }

// What every open needs whole: the header and the schema. SQLite rejects a file whose header is
// not a database's, or whose schema cannot be read, as damaged; damage further in is met, and
// then checked in full, by the call that reads it.
Check openingCheck(sqlite3* db) { return runCheck(db, "SELECT count(*) FROM sqlite_schema", nullptr); }

bool ensureSchema(sqlite3* db)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) != SQLITE_OK)
        return false;
    const bool ready = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) >= 1;
    sqlite3_finalize(statement);
    if (ready)
        return true;
    if (sqlite3_exec(db, Schema, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    if (!sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

}  // namespace

Store::Store(std::string file, Kind kind, const Registry::NoticeHandler* notice)
    : m_file(std::move(file)), m_kind(kind), m_notice(notice)
{}

Store::~Store() { close(); }

void Store::close()
{
    for (auto& statement : m_statements) {
        sqlite3_finalize(statement);
        statement = nullptr;
    }
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

sqlite3_stmt* Store::statement(Statement which)
{
    auto& statement = m_statements[which];
    if (!statement) {
        const int rc = sqlite3_prepare_v3(m_db, Sql[which], -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(statement);
            statement = nullptr;
            throw SqlError{rc};
        }
    }
    return statement;
}

Store::Opened Store::open(Access access)
{
    struct stat st {};
    const bool present = ::stat(m_file.c_str(), &st) == 0;
    // Not there, as opposed to out of reach: a folder that is a file, or another user's.
    const bool missing = !present && errno == ENOENT;
    if (m_db) {
        if (present && st.st_dev == m_dev && st.st_ino == m_ino)
            return access != Access::Read && m_readOnly ? Opened::No : Opened::Yes;
        // Moved aside, replaced or deleted by someone else: follow the path, not the old file.
        // The log goes by name, so empty it first: left behind, SQLite would replay our frames
        // into whatever file now has that name.
        sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        close();
    }
    if (!present && !missing)
        return Opened::No;
    if (!present && access != Access::Create)
        return Opened::Missing;
    const std::string folder = folderOf(m_file);
    if (!present && !makeFolders(folder, m_kind == Kind::PerUser ? 0700 : 0755))
        return Opened::No;
    FolderLock lock(folder);
    if (lock.timedOut()) {
        if (m_notice && *m_notice)
            (*m_notice)("The settings store " + m_file +
                        " is held by another program that does not let go of it (stopped or "
                        "stuck?); gave up waiting after " +
                        std::to_string(FolderLockWait.count()) + " seconds.");
        return Opened::No;
    }
    if (!openVerified())
        return Opened::No;
    return access != Access::Read && m_readOnly ? Opened::No : Opened::Yes;
}

bool Store::openVerified()
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        prepareFile(m_file, m_kind == Kind::PerUser);
        sqlite3* db = nullptr;
        const int rc = sqlite3_open_v2(m_file.c_str(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_close_v2(db);
            return false;
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, BusyTimeoutMs);
        const bool readOnly = sqlite3_db_readonly(db, "main") == 1;
        const Check check = m_checkFully ? fullCheck(db) : openingCheck(db);
        if (check == Check::Damaged) {
            sqlite3_close_v2(db);
            if (readOnly || !setAside())
                return false;
            continue;
        }
        if (check != Check::Ok || (!readOnly && !ensureSchema(db))) {
            sqlite3_close_v2(db);
            return false;
        }
        if (!readOnly && m_kind == Kind::PerUser)
            sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        // Every commit reaches the disk before the call returns.
        sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
        struct stat st {};
        if (::stat(m_file.c_str(), &st) != 0) {
            sqlite3_close_v2(db);
            return false;
        }
        m_db = db;
        m_readOnly = readOnly;
        m_checkFully = false;
        m_dev = st.st_dev;
        m_ino = st.st_ino;
        return true;
    }
    return false;
}

bool Store::setAside()
{
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string aside = m_file + ".damaged-" + stamp;
    for (int n = 2; exists(aside); ++n)
        aside = m_file + ".damaged-" + stamp + "-" + std::to_string(n);
    if (::rename(m_file.c_str(), aside.c_str()) != 0)
        return false;
    // A journal left beside the damaged file belongs to it, never to the fresh store.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        if (exists(m_file + suffix))
            ::rename((m_file + suffix).c_str(), (aside + suffix).c_str());
    if (m_notice && *m_notice)
        (*m_notice)("The settings store " + m_file + " was damaged; it was kept as " + aside +
                    " and a fresh store was started.");
    return true;
}

template <class Op>
Status Store::run(Access access, Op&& op)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (open(access)) {
        case Opened::Missing:
            return Status::NotFound;
        case Opened::No:
            return Status::Failed;
        case Opened::Yes:
            break;
        }
        try {
            return op();
        } catch (const SqlError& error) {
            if (!isDamage(error.code))
                return Status::Failed;
            // Damage met in use: reopening checks the whole file and, the damage confirmed,
            // sets it aside and starts afresh.
            close();
            m_checkFully = true;
        }
    }
    return Status::Failed;
}

std::optional<int64_t> Store::walk(const KeyPath& path, bool create)
{
    int64_t id = 0;
    for (const auto& name : path) {
        const std::string folded = foldCase(name);
        {
            Use find(statement(FindKey));
            find.integer(1, id).text(2, folded);
            if (find.step()) {
                id = find.integerAt(0);
                continue;
            }
        }
        if (!create)
            return std::nullopt;
        Use insert(statement(InsertKey));
        insert.integer(1, id).text(2, name).text(3, folded).run();
        id = sqlite3_last_insert_rowid(m_db);
    }
    return id;
}

Status Store::setValue(const KeyPath& path, const std::string& name, const std::optional<Data>& data)
{
    return run(Access::Create, [&] {
        Transaction transaction(statement(BeginImmediate), statement(Commit), statement(Rollback));
        const int64_t key = *walk(path, true);
        if (data) {
            Use put(statement(PutValue));
            put.integer(1, key).text(2, name).text(3, foldCase(name)).integer(4, data->type);
            put.blob(5, data->bytes).run();
        }
        transaction.commit();
        return Status::Ok;
    });
}

Status Store::getValue(const KeyPath& path, const std::string& name, StoredValue& out)
{
    return run(Access::Read, [&] {
        Transaction transaction(statement(Begin), statement(Commit), statement(Rollback));
        const auto key = walk(path, false);
        if (!key)
            return Status::NotFound;
        Use get(statement(GetValue));
        get.integer(1, *key).text(2, foldCase(name));
        if (!get.step())
            return Status::NotFound;
        out.name = get.bytesAt(0);
        out.type = static_cast<int32_t>(get.integerAt(1));
        out.data = get.bytesAt(2);
        return Status::Ok;
    });
}

Status Store::deleteValue(const KeyPath& path, const std::string& name)
{
    return run(Access::Write, [&] {
        Transaction transaction(statement(BeginImmediate), statement(Commit), statement(Rollback));
        const auto key = walk(path, false);
        if (!key)
            return Status::NotFound;
        Use(statement(DeleteValue)).integer(1, *key).text(2, foldCase(name)).run();
        if (sqlite3_changes(m_db) == 0)
            return Status::NotFound;
        transaction.commit();
        return Status::Ok;
    });
}

Status Store::deleteKey(const KeyPath& path, bool withSubKeys)
{
    if (path.empty())
        return Status::Invalid;
    return run(Access::Write, [&] {
        Transaction transaction(statement(BeginImmediate), statement(Commit), statement(Rollback));
        const auto key = walk(path, false);
        if (!key)
            return Status::NotFound;
        if (withSubKeys) {
            Use(statement(DeleteTreeValues)).integer(1, *key).run();
            Use(statement(DeleteTreeKeys)).integer(1, *key).run();
        } else {
            if (Use(statement(HasSubKey)).integer(1, *key).step())
                return Status::NotEmpty;
            Use(statement(DeleteKeyValues)).integer(1, *key).run();
            Use(statement(DeleteKeyRow)).integer(1, *key).run();
        }
        transaction.commit();
        return Status::Ok;
    });
}

Status Store::list(const KeyPath& path, KeyListing& out)
{
    return run(Access::Read, [&] {
        Transaction transaction(statement(Begin), statement(Commit), statement(Rollback));
        const auto key = walk(path, false);
        if (!key)
            return Status::NotFound;
        KeyListing listing;
        {
            Use keys(statement(ListKeys));
            keys.integer(1, *key);
            while (keys.step())
                listing.subKeys.push_back(keys.bytesAt(0));
        }
        Use values(statement(ListValues));
        values.integer(1, *key);
        while (values.step())
            listing.values.push_back({values.bytesAt(0), static_cast<int32_t>(values.integerAt(1)), values.bytesAt(2)});
        out = std::move(listing);
        return Status::Ok;
    });
}

}  // namespace hivekeep::detail
