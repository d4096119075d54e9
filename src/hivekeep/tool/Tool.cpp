/*
 * Implements a command-line tool for a settings store: run() picks the command from the first
 * argument, and a Commands object carries it out on one Registry. Arguments are first parsed into
 * a Key, a name and a value, and input refused at that stage is thrown as UsageError before the
 * store operation is called. The store answers with a Status, which becomes the exit status, with
 * fail() wording the message. Results go to one stream and messages to the other, so output can be
 * piped without messages mixed in.
 */
#include "Tool.h"

#include <hivekeep/Registry.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace hivekeep::tool {
namespace {

const char* const Help = R"(Usage: hivekeep COMMAND [OPTIONS] ARGUMENTS

Reads and changes the hivekeep settings store, where Kestrin' and other programs
keep their settings.

Commands:
  get KEY [NAME]               Print a value: text as it is, a number in decimal.
  set [-t TYPE] KEY NAME VALUE Write a value, creating the key when it is missing.
                               TYPE is sz (text, the default) or dword (a 32-bit
                               number, decimal or 0x hexadecimal).
  delete KEY NAME              Delete a value.
  delete-key [-r] KEY          Delete a key with its values. A key that has subkeys
                               is only deleted with -r (--recursive), which deletes
                               everything below it too.
  export KEY                   Print a key and everything below it as text.
  help                         Print this help.

KEY is a root followed by key names separated by "\", for example
  HKEY_CURRENT_USER\SOFTWARE\Ambrel\Kestrin'   or   HKCU\SOFTWARE\Ambrel\Kestrin'
The roots are HKEY_CLASSES_ROOT (HKCR), HKEY_CURRENT_USER (HKCU),
HKEY_LOCAL_MACHINE (HKLM) and HKEY_USERS (HKU). Names match without regard to
case. An empty NAME ("") is the key's unnamed value. Quote KEY in the shell.

Files: HKCU and HKCR live in $XDG_CONFIG_HOME/hivekeep/ (~/.config/hivekeep/),
HKLM and HKU in $HIVEKEEP_SYSTEM_DIR (/var/lib/hivekeep/), which only root may
change.

Exit status: 0 done, 1 the key or value does not exist, 2 bad command line or
refused input, 3 the store could not be read or written.
)";

// One root in both accepted spellings. Both must be upper case, since parseKey compares them with
// upper-cased input.
struct Root {
    const char* name;
    const char* shortName;
    RootKeys key;
};

const Root Roots[] = {
    {"HKEY_CLASSES_ROOT", "HKCR", RootKeys::HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_USER", "HKCU", RootKeys::HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", "HKLM", RootKeys::HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", "HKU", RootKeys::HKEY_USERS},
};

// Changes ASCII letters only, whatever the locale, so the bytes of other UTF-8 characters pass
// unchanged.
std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Names and paths can be very long; a message shows their start.
std::string clip(const std::string& text)
{
    constexpr std::size_t Shown = 100;
    if (text.size() <= Shown)
        return text;
    // text[end] is the first byte to be dropped. If it is a UTF-8 continuation byte (10xxxxxx),
    // cutting there would split a character, so end moves back to the lead byte. With a two-byte
    // character at offsets 99 and 100, end goes from 100 to 99 and the whole character is left
    // out.
    std::size_t end = Shown;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u)
        --end;  // not in the middle of a character
    return text.substr(0, end) + "...";
}

// Escapes line breaks so that the result stays on one line, and quotes and backslashes so that the
// closing quote and the escapes can be told from the text itself.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // The cast matters where char is signed: bytes from 0x80 up would be negative, count
            // as below 0x20 and be escaped, which would break up UTF-8 text. A byte 0x1B becomes
            // \x1b.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// A key name as export and messages show it: as it is, unless it holds a quote or a control
// character; then quoted and escaped as value names are, so that it cannot print a line that
// reads as another key or value. A key name never holds "\", so a quoted name is never
// mistaken for a path.
std::string shownKeyName(const std::string& name)
{
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '"')
            return quoted(name);
    return name;
}

// path is what the Registry methods get, and is empty for the root itself. shown is for messages
// and export only: its names may be quoted, so it cannot be used for a lookup.
struct Key {
    RootKeys root;
    std::string path;
    std::string shown;  ///< with the long root name
};

// Thrown for refused command-line input and turned into ExitUsage by run(). It does not derive
// from std::exception, so run() needs a handler of its own for it.
class UsageError {
public:
    explicit UsageError(std::string message) : m_message(std::move(message)) {}
    const std::string& message() const { return m_message; }

private:
    std::string m_message;
};

// Splits at the first backslash: hkcu\Software\A gives HKEY_CURRENT_USER, the path Software\A and
// the shown form HKEY_CURRENT_USER\Software\A. Without a backslash the whole text is the root name
// and the path stays empty.
Key parseKey(const std::string& text)
{
    const auto slash = text.find('\\');
    const std::string rootName = upper(text.substr(0, slash));
    for (const Root& root : Roots) {
        if (rootName != root.name && rootName != root.shortName)
            continue;
        Key key{root.key, slash == std::string::npos ? std::string() : text.substr(slash + 1), root.name};
        // "HKCU\" names an empty key below the root, which is refused like any other.
        const std::string problem = keyPathProblem(slash != std::string::npos && key.path.empty() ? "\\" : key.path);
        if (!problem.empty())
            throw UsageError(clip(text) + ": " + problem);
        // Goes name by name so that a name needing quotes is quoted by itself, with the separators
        // left outside. An empty path skips the loop. At the last name end is npos, and substr
        // stops at the end of the string.
        for (std::size_t start = 0; !key.path.empty();) {
            const auto end = key.path.find('\\', start);
            key.shown += "\\" + shownKeyName(key.path.substr(start, end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return key;
    }
    throw UsageError(clip(text) + ": a key must start with a root: HKEY_CLASSES_ROOT (HKCR), "
                                  "HKEY_CURRENT_USER (HKCU), HKEY_LOCAL_MACHINE (HKLM) or HKEY_USERS "
                                  "(HKU)");
}

// Returns the string it was given, not a copy, so the result lives only as long as the caller's
// argument.
const std::string& checkedName(const std::string& name)
{
    const std::string problem = valueNameProblem(name);
    if (!problem.empty())
        throw UsageError("value name: " + problem);
    return name;
}

// Whole 32-bit numbers only: the tool is strict where the library would round.
std::optional<int32_t> parseDword(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    std::size_t used = 0;
    try {
        const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        if (hex) {
            const unsigned long long value = std::stoull(text.substr(2), &used, 16);
            // used counts from after the 0x, hence the size less 2. stoull also takes a sign and
            // negates modulo 2^64, so 0x-FFFFFFFFFFFFFFFF would come out as 1 and pass the range
            // test without the sign check.
            if (used != text.size() - 2 || value > 0xFFFFFFFFull || text[2] == '-' || text[2] == '+')
                return std::nullopt;
            // Keeps the 32 bits as they are, so 0xFFFFFFFF becomes -1. Decimal input has the
            // signed range instead: -1 is taken, 4294967295 is refused.
            return static_cast<int32_t>(static_cast<uint32_t>(value));
        }
        const long long value = std::stoll(text, &used, 10);
        // stoll skips a leading space and counts it in used, so the length test alone would accept
        // " 5".
        if (used != text.size() || value < INT32_MIN || value > INT32_MAX || text[0] == ' ')
            return std::nullopt;
        return static_cast<int32_t>(value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<int32_t> dwordOf(const StoredValue& value)
{
    if (value.type != REG_DWORD || value.data.size() != 4)
        return std::nullopt;
    uint32_t number = 0;
    // Runs from byte 3 down to byte 0, as the lowest byte is stored first: 2A 01 00 00 gives
    // 0x12A, which is 298.
    for (std::size_t i = 4; i-- > 0;)
        number = (number << 8) | static_cast<unsigned char>(value.data[i]);
    return static_cast<int32_t>(number);
}

// The value as export shows it, after "=".
std::string exported(const StoredValue& value)
{
    if (value.type == REG_SZ)
        return quoted(value.data);
    char buffer[32];
    if (const auto number = dwordOf(value)) {
        std::snprintf(buffer, sizeof buffer, "dword:%08x", static_cast<uint32_t>(*number));
        return buffer;
    }
    // Reached by other types and by a REG_DWORD whose data is not 4 bytes long, so their bytes are
    // still shown in full. Type 3 with the bytes DE AD gives hex(3):de,ad.
    std::snprintf(buffer, sizeof buffer, "hex(%d):", static_cast<int>(value.type));
    std::string out = buffer;
    for (std::size_t i = 0; i < value.data.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, i ? ",%02x" : "%02x", static_cast<unsigned char>(value.data[i]));
        out += buffer;
    }
    return out;
}

class Commands {
public:
    Commands(std::ostream& out, std::ostream& err) : m_out(out), m_err(err)
    {
        m_registry.setNoticeHandler([this](const std::string& message) { m_err << "hivekeep: " << message << '\n'; });
    }

    int get(const std::vector<std::string>& args)
    {
        expect(args, 1, 2, "get KEY [NAME]");
        const Key key = parseKey(args[0]);
        const std::string name = args.size() > 1 ? checkedName(args[1]) : std::string();
        StoredValue value;
        const Status status = m_registry.query(key.root, key.path, name, value);
        if (status != Status::Ok)
            return fail(status, key, "no value " + shownName(name) + " in " + clip(key.shown));
        // A dword prints as a signed decimal, so one that export shows as dword:ffffffff prints
        // here as -1. Data that is neither text nor a proper dword takes the export form.
        if (value.type == REG_SZ)
            m_out << value.data << '\n';
        else if (const auto number = dwordOf(value))
            m_out << *number << '\n';
        else
            m_out << exported(value) << '\n';
        return ExitOk;
    }

    int set(const std::vector<std::string>& args)
    {
        std::vector<std::string> rest;
        int32_t type = REG_SZ;
        // Turns false at "--" or at the first plain argument, and everything after that goes to
        // rest. A lone "-" is too short to be an option and counts as plain.
        bool options = true;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            if (options && arg == "--") {
                options = false;
            } else if (options && (arg == "-t" || arg == "--type")) {
                if (++i == args.size())
                    throw UsageError("set: " + arg + " needs a type: sz or dword");
                type = parseType(args[i]);
            } else if (options && arg.rfind("--type=", 0) == 0) {
                type = parseType(arg.substr(7));
            } else if (options && arg.size() > 1 && arg[0] == '-') {
                throw UsageError("set: unknown option " + arg);
            } else {
                // Options come before KEY, so a value such as -1 is taken as it stands.
                options = false;
                rest.push_back(arg);
            }
        }
        expect(rest, 3, 3, "set [-t TYPE] KEY NAME VALUE");
        const Key key = parseKey(rest[0]);
        const std::string& name = checkedName(rest[1]);
        Variant value = rest[2];
        // A dword is handed over as a parsed number, so the library's looser conversion from text
        // is not used. Only text needs the textProblem check.
        if (type == REG_DWORD) {
            const auto number = parseDword(rest[2]);
            if (!number)
                throw UsageError(clip(rest[2]) + ": not a 32-bit number (decimal or 0x hexadecimal)");
            value = *number;
        } else if (const std::string problem = textProblem(rest[2]); !problem.empty()) {
            throw UsageError("value: " + problem);
        }
        const Status status = m_registry.save(key.root, key.path, name, value, type);
        return status == Status::Ok ? ExitOk : fail(status, key, "");
    }

    int remove(const std::vector<std::string>& args)
    {
        expect(args, 2, 2, "delete KEY NAME");
        const Key key = parseKey(args[0]);
        const std::string& name = checkedName(args[1]);
        const Status status = m_registry.removeValue(key.root, key.path, name);
        return status == Status::Ok ? ExitOk
                                    : fail(status, key, "no value " + shownName(name) + " in " + clip(key.shown));
    }

    int removeKey(const std::vector<std::string>& args)
    {
        bool recursive = false;
        bool options = true;
        std::vector<std::string> rest;
        for (const std::string& arg : args) {
            if (options && arg == "--") {
                options = false;
            } else if (options && (arg == "-r" || arg == "--recursive")) {
                recursive = true;
            } else if (options && arg.size() > 1 && arg[0] == '-') {
                throw UsageError("delete-key: unknown option " + arg);
            } else {
                options = false;
                rest.push_back(arg);
            }
        }
        expect(rest, 1, 1, "delete-key [-r] KEY");
        const Key key = parseKey(rest[0]);
        // An empty path means KEY was just a root. This comes before both calls, so -r cannot
        // empty a whole root.
        if (key.path.empty())
            throw UsageError(clip(rest[0]) + ": a root cannot be deleted");
        const Status status =
            recursive ? m_registry.removeTree(key.root, key.path) : m_registry.removeKey(key.root, key.path);
        // Handled here because the default case of fail() would report it as a store that could
        // not be read or written.
        if (status == Status::NotEmpty) {
            m_err << "hivekeep: " << clip(key.shown)
                  << " has subkeys; use delete-key -r to delete it with everything below it\n";
            return ExitUsage;
        }
        return status == Status::Ok ? ExitOk : fail(status, key, "no key " + clip(key.shown));
    }

    int exportKey(const std::vector<std::string>& args)
    {
        expect(args, 1, 1, "export KEY");
        const Key key = parseKey(args[0]);
        // Keys are printed as they are visited, so a failure further down leaves partial output
        // along with a non-zero exit status.
        const Status status = exportTree(key.root, key.path, key.shown, true);
        return status == Status::Ok ? ExitOk : fail(status, key, "no key " + clip(key.shown));
    }

private:
    static void expect(const std::vector<std::string>& args, std::size_t least, std::size_t most, const char* usage)
    {
        if (args.size() < least || args.size() > most)
            throw UsageError(std::string(args.size() < least ? "too few" : "too many") +
                             " arguments; usage: hivekeep " + usage);
    }

    static int32_t parseType(const std::string& name)
    {
        const std::string type = upper(name);
        if (type == "SZ" || type == "REG_SZ")
            return REG_SZ;
        if (type == "DWORD" || type == "REG_DWORD")
            return REG_DWORD;
        throw UsageError("unknown type " + name + "; use sz or dword");
    }

    static std::string shownName(const std::string& name)
    {
        if (name.empty())
            return "(unnamed)";
        // Clipped before quoting, so the cut cannot fall inside an escape.
        return quoted(clip(name));
    }

    int fail(Status status, const Key& key, const std::string& notFound)
    {
        switch (status) {
        case Status::NotFound:
            m_err << "hivekeep: " << notFound << '\n';
            return ExitNotFound;
        case Status::Invalid:
            m_err << "hivekeep: the store refused this for " << clip(key.shown) << '\n';
            return ExitUsage;
        default: {
            // Status carries no cause, so the file is probed again for one. The || stops at the
            // first call that fails, so errno belongs to that call. A missing file adds no system
            // error text, but for the two system roots it still gets the hint about root.
            const std::string file = Registry::storeFile(key.root);
            struct stat st {};
            m_err << "hivekeep: could not read or write the settings store " << file;
            // Why, where the file or its place says so: a folder that is a file, a folder or
            // file out of reach.
            if ((::stat(file.c_str(), &st) != 0 || ::access(file.c_str(), R_OK) != 0) && errno != ENOENT)
                m_err << ": " << std::strerror(errno);
            else if (key.root == RootKeys::HKEY_LOCAL_MACHINE || key.root == RootKeys::HKEY_USERS)
                m_err << " (only root may change it)";
            m_err << '\n';
            return ExitStore;
        }
        }
    }

    // Prints the key's own block, then those of its subkeys, depth first. path collects the raw
    // names for lookups while shown collects the display form, so a name holding a quote is found
    // by the first and printed quoted through the second. NotFound counts as a failure for the
    // starting key only.
    Status exportTree(RootKeys root, const std::string& path, const std::string& shown, bool first)
    {
        KeyListing listing;
        const Status status = m_registry.list(root, path, listing);
        if (status != Status::Ok)
            return status;
        m_out << (first ? "" : "\n") << '[' << shown << "]\n";
        for (const StoredValue& value : listing.values)
            m_out << (value.name.empty() ? std::string("@") : quoted(value.name)) << '=' << exported(value) << '\n';
        for (const std::string& sub : listing.subKeys) {
            const std::string subPath = path.empty() ? sub : path + "\\" + sub;
            // A key deleted by someone else meanwhile is simply no longer there.
            const Status subStatus = exportTree(root, subPath, shown + "\\" + shownKeyName(sub), false);
            if (subStatus != Status::Ok && subStatus != Status::NotFound)
                return subStatus;
        }
        return Status::Ok;
    }

    std::ostream& m_out;
    std::ostream& m_err;
    // Declared after m_err, so it is destroyed first, and the notice handler that writes to m_err
    // never outlives that member.
    Registry m_registry;
};

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty()) {
        err << "hivekeep: no command given; try hivekeep --help\n";
        return ExitUsage;
    }
    const std::string& command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    const auto isHelp = [](const std::string& arg) { return arg == "--help" || arg == "-h"; };
    // Answered before Commands is built, so help needs no Registry. The flag counts only as the
    // command or right after it: "get --help" prints help, while "get KEY --help" looks for a
    // value named --help.
    if (command == "help" || isHelp(command) || (!rest.empty() && isHelp(rest[0]))) {
        out << Help;
        return ExitOk;
    }
    try {
        Commands commands(out, err);
        if (command == "get")
            return commands.get(rest);
        if (command == "set")
            return commands.set(rest);
        if (command == "delete")
            return commands.remove(rest);
        if (command == "delete-key")
            return commands.removeKey(rest);
        if (command == "export")
            return commands.exportKey(rest);
        throw UsageError("unknown command " + command + "; try hivekeep --help");
    } catch (const UsageError& error) {
        err << "hivekeep: " << error.message() << '\n';
        return ExitUsage;
    } catch (const std::exception& error) {
        err << "hivekeep: " << error.what() << '\n';
        return ExitStore;
    }
}

}  // namespace hivekeep::tool
