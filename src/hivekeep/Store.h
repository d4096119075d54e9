#pragma once

// One root of the settings store: one SQLite database file, one connection kept open.

#include "KeyPath.h"

#include <hivekeep/Registry.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

struct sqlite3;
struct sqlite3_stmt;

namespace hivekeep::detail {

class Store {
public:
    /// Whose store it is. The user's own store may hold mail account details: its files are the
    /// user's alone (0600, the log and shared-memory files too, tightened on files made by older
    /// versions), and commits go through a write-ahead log, one flush per commit instead of
    /// three. A system store is read by users who cannot write it: its files and a folder made
    /// for it are readable by all whatever the umask, and it keeps a rollback journal, since
    /// readers of a write-ahead log need write access to the folder.
    enum class Kind { PerUser, System };

    /// file: the database; notice: told when a damaged file is set aside or the store is held
    /// too long by another program (may be empty).
    Store(std::string file, Kind kind, const Registry::NoticeHandler* notice);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    /// A value of a given type and bytes, or none to create the key only.
    struct Data {
        int32_t type;
        std::string bytes;
    };
    Status setValue(const KeyPath& path, const std::string& name, const std::optional<Data>& data);
    Status getValue(const KeyPath& path, const std::string& name, StoredValue& out);
    Status deleteValue(const KeyPath& path, const std::string& name);
    Status deleteKey(const KeyPath& path, bool withSubKeys);
    Status list(const KeyPath& path, KeyListing& out);

    enum Statement {
        Begin,
        BeginImmediate,
        Commit,
        Rollback,
        FindKey,
        InsertKey,
        GetValue,
        PutValue,
        DeleteValue,
        HasSubKey,
        DeleteKeyValues,
        DeleteKeyRow,
        DeleteTreeValues,
        DeleteTreeKeys,
        ListKeys,
        ListValues,
        StatementCount
    };

private:
    enum class Access { Read, Write, Create };
    enum class Opened { Yes, Missing, No };

    template <class Op>
    Status run(Access access, Op&& op);
    Opened open(Access access);
    bool openVerified();
    bool setAside();
    void close();
    sqlite3_stmt* statement(Statement which);
    /// The key's id, or none when a name on the way is missing (created when create is set).
    std::optional<int64_t> walk(const KeyPath& path, bool create);

    std::string m_file;
    Kind m_kind;
    const Registry::NoticeHandler* m_notice;
    sqlite3* m_db = nullptr;
    bool m_readOnly = false;
    /// Damage was met in use: the next open checks the whole file before using it again.
    bool m_checkFully = false;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
    std::array<sqlite3_stmt*, StatementCount> m_statements{};
};

}  // namespace hivekeep::detail
