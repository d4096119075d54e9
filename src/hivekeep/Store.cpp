#include "Store.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hivekeep::detail {
namespace {

// Long enough to ride out another program's whole write, short enough not to hang a caller.
constexpr int BusyTimeoutMs = 10000;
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
#define HK_TREE                                                                                    \
    "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "                                             \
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
        check(sqlite3_bind_text(m_s, index, value.empty() ? "" : value.data(),
                                static_cast<int>(value.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Use& blob(int index, std::string_view value)
    {
        check(sqlite3_bind_blob(m_s, index, value.empty() ? "" : value.data(),
                                static_cast<int>(value.size()), SQLITE_TRANSIENT));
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
        return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size))
                    : std::string();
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

// Serialises opening, checking and setting aside between processes; best effort.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) == -1 && errno == EINTR) {
            }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd;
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

bool makeFolders(const std::string& folder, mode_t mode)
{
    for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/')
            continue;
        const std::string part = folder.substr(0, pos);
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

enum class Check { Ok, Damaged, Unavailable };

Check quickCheck(sqlite3* db)
{
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr);
    if (rc != SQLITE_OK)
        return isDamage(rc) ? Check::Damaged : Check::Unavailable;
    Check result = Check::Unavailable;
    rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement, 0);
        result = text && std::strcmp(reinterpret_cast<const char*>(text), "ok") == 0
                     ? Check::Ok
                     : Check::Damaged;
    } else if (isDamage(rc)) {
        result = Check::Damaged;
    }
    sqlite3_finalize(statement);
    return result;
}

bool ensureSchema(sqlite3* db)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) != SQLITE_OK)
        return false;
    const bool ready =
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) >= 1;
    sqlite3_finalize(statement);
    if (ready)
        return true;
    if (sqlite3_exec(db, Schema, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    if (!sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

} // namespace

Store::Store(std::string file, Journal journal, const Registry::NoticeHandler* notice)
    : m_file(std::move(file)), m_journal(journal), m_notice(notice)
{
}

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
        const int rc = sqlite3_prepare_v3(m_db, Sql[which], -1, SQLITE_PREPARE_PERSISTENT,
                                          &statement, nullptr);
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
    if (m_db) {
        if (present && st.st_dev == m_dev && st.st_ino == m_ino)
            return access != Access::Read && m_readOnly ? Opened::No : Opened::Yes;
        // Moved aside, replaced or deleted by someone else: follow the path, not the old file.
        // The log goes by name, so empty it first: left behind, SQLite would replay our frames
        // into whatever file now has that name.
        sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        close();
    }
    if (!present && access != Access::Create)
        return Opened::Missing;
    const std::string folder = folderOf(m_file);
    if (!present && !makeFolders(folder, m_journal == Journal::WriteAhead ? 0700 : 0755))
        return Opened::No;
    FolderLock lock(folder);
    if (!openVerified())
        return Opened::No;
    return access != Access::Read && m_readOnly ? Opened::No : Opened::Yes;
}

bool Store::openVerified()
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3* db = nullptr;
        const int rc = sqlite3_open_v2(
            m_file.c_str(), &db,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_close_v2(db);
            return false;
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, BusyTimeoutMs);
        const bool readOnly = sqlite3_db_readonly(db, "main") == 1;
        const Check check = quickCheck(db);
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
        if (!readOnly && m_journal == Journal::WriteAhead)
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

template <class Op> Status Store::run(Access access, Op&& op)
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
            // Damage found in use: reopening checks the file, sets it aside and starts afresh.
            close();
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

Status Store::setValue(const KeyPath& path, const std::string& name,
                       const std::optional<Data>& data)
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
            listing.values.push_back({values.bytesAt(0),
                                      static_cast<int32_t>(values.integerAt(1)),
                                      values.bytesAt(2)});
        out = std::move(listing);
        return Status::Ok;
    });
}

} // namespace hivekeep::detail
