// The hivekeep tool, run as a user runs it: its output, messages and exit statuses.

#include "ChildProcess.h"
#include "TempStore.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// Runs the built tool as a child process and compares its exit status, standard output and
// standard error with what a user should see. A single helper does the launching: it builds
// arguments and environment, forks, drains both streams and turns the end of the child into a
// status. Each call is a new process, so a value set by one run and read by the next has gone
// through the store on disk. The tests share one fixture, whose folder holds that store. They
// cover a table of commands in order, a damaged store, an unreachable one, one held by a stopped
// process, and the quoting of odd key names in an export.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

/// A copy of the tool and its library in a folder every user may enter: the build folder may
/// lie in a private one (a clone under /root or a `mktemp -d`), where "nobody" could not even
/// start the built tool. The copy finds its library through LD_LIBRARY_PATH, which the loader
/// reads before the build's RUNPATH.
class ReachableTool {
public:
    // A failure leaves m_dir empty instead of throwing, so callers must look at dir() before using
    // the copy.
    ReachableTool()
    {
        // mkdtemp writes the final name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/hivekeep-tool.XXXXXX";
        if (!::mkdtemp(pattern))
            return;
        m_dir = pattern;
        namespace fs = std::filesystem;
        std::error_code error;
        // mkdtemp makes the folder with mode 0700. Opening it to 0755 is what lets another user
        // enter it and start the copy.
        fs::permissions(m_dir,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec,
                        error);
        fs::copy_file(HIVEKEEP_TOOL, m_dir + "/hivekeep", error);
        fs::copy_file(HIVEKEEP_LIBRARY, m_dir + "/" HIVEKEEP_LIBRARY_SONAME, error);
        if (error)
            m_dir.clear();
    }
    ~ReachableTool()
    {
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
    }
    // Two objects with the same m_dir would both remove the folder, the first of them while the
    // other still needs it.
    ReachableTool(const ReachableTool&) = delete;
    ReachableTool& operator=(const ReachableTool&) = delete;

    /// Empty when the copy could not be made.
    const std::string& dir() const { return m_dir; }

private:
    std::string m_dir;
};

// A status of -1 with empty texts means that nothing was started, because the copy or the pipes
// could not be made. 126 means the child could not become "nobody", and 127 that execve failed.
// Without root, asNobody changes nothing and the tool runs as the current user, so a test must
// then block access by other means.
ToolRun runTool(const std::vector<std::string>& args, bool asNobody = false)
{
    // As "nobody", the copy runs, with the environment built here: the child of a fork may
    // only make async-signal-safe calls.
    std::unique_ptr<ReachableTool> copy;
    std::string tool = HIVEKEEP_TOOL;
    // The environment is read afresh on each call, so a setenv made by a test reaches the tool.
    // LD_LIBRARY_PATH is dropped for every run, and the 16 characters compared include the equals
    // sign.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (std::string_view(*entry).substr(0, 16) != "LD_LIBRARY_PATH=")
            environment.emplace_back(*entry);
    if (asNobody && ::getuid() == 0) {
        copy = std::make_unique<ReachableTool>();
        if (copy->dir().empty())
            return {};
        tool = copy->dir() + "/hivekeep";
        environment.push_back("LD_LIBRARY_PATH=" + copy->dir());
    }
    // These pointers lead into tool and args, so tool must have its final value by now: assigning
    // the copied path later could leave argv[0] dangling.
    std::vector<char*> argv{tool.data()};
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // Pointers are taken only once environment has stopped growing, since a push_back can move the
    // strings and their characters.
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    int out[2];
    int err[2];
    // Close-on-exec keeps the original pipe ends out of the tool. The duplicates that dup2 puts at
    // 1 and 2 don't inherit the flag and stay open.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        if (asNobody && ::getuid() == 0 && !becomeNobody())
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    ToolRun run;
    // Both streams are read side by side. If one were read to its end first, a tool that filled
    // the other pipe would block, and neither process would get further. The parent's write ends
    // are closed by now, as otherwise the end of the output would not show.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0 && ::poll(fds, 2, -1) > 0)
        for (int i = 0; i < 2; ++i) {
            // Any event counts, not just POLLIN: a closed pipe may report POLLHUP alone, and the
            // read below then returns 0 and retires it.
            if (fds[i].fd < 0 || !fds[i].revents)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so the finished stream keeps its slot while the
                // other goes on.
                fds[i].fd = -1;
                --open;
            }
        }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by a signal is reported as a shell does it: SIGKILL, number 9, gives 137, which can't
    // be mistaken for the tool's own statuses 0 to 3.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

struct ToolCase {
    std::vector<std::string> args;
    int status;
    std::string out;          ///< expected standard output, exactly, unless checkOut is false
    std::string errContains;  ///< expected in the message on standard error ("" for no message)
    // Comes last with a default, so that a case listing four values has its output compared. Only
    // the help cases turn it off.
    bool checkOut = true;
};

using HivekeepTool = TempStore;

const std::string Key = "HKCU\\SOFTWARE\\Ambrel\\Kestrin'";

// Numbers are tried at their edges: -1 is stored as ffffffff and read back as -1, while
// 2147483648, one above the largest signed 32-bit value, is refused. A key name of 256 letters is
// one over the limit. Lookups ignore case, and the export lists values by name, not in the order
// they were set.
TEST_F(HivekeepTool, CommandsOutputAndExitStatuses)
{
    // HKLM cannot be written here: a file stands where its folder would be.
    writeFile(m_root + "/blocker", "x");
    ::setenv("HIVEKEEP_SYSTEM_DIR", (m_root + "/blocker/hivekeep").c_str(), 1);

    // In order: each step sees what the steps before it wrote.
    const ToolCase cases[] = {
        {{"--help"}, 0, "", "", false},
        {{"set", "--help"}, 0, "", "", false},
        {{}, 2, "", "no command"},
        {{"frob"}, 2, "", "unknown command frob"},
        {{"get", Key, "Name"}, 1, "", "no value \"Name\" in HKEY_CURRENT_USER\\SOFTWARE"},
        {{"set", Key, "Name", "Ann"}, 0, "", ""},
        {{"get", "hkey_current_user\\software\\ambrel\\KESTRIN'", "NAME"}, 0, "Ann\n", ""},
        {{"set", "-t", "dword", Key, "AutoMail", "-1"}, 0, "", ""},
        {{"get", Key, "automail"}, 0, "-1\n", ""},
        {{"set", "--type=dword", Key, "GameStyle", "0x2"}, 0, "", ""},
        {{"get", Key, "Gamestyle"}, 0, "2\n", ""},
        {{"set", "-t", "dword", Key, "Scan", "abc"}, 2, "", "not a 32-bit number"},
        {{"set", "-t", "dword", Key, "Scan", "2147483648"}, 2, "", "not a 32-bit number"},
        {{"set", "-t", "qword", Key, "Scan", "1"}, 2, "", "unknown type qword"},
        {{"set", "-x", Key, "Scan", "1"}, 2, "", "unknown option -x"},
        {{"set", Key, "Scan"}, 2, "", "too few arguments"},
        {{"get", Key, "Scan", "extra"}, 2, "", "too many arguments"},
        {{"set", "HKCU\\A\\\\B", "n", "v"}, 2, "", "empty key name"},
        {{"set", "HKCU\\" + std::string(256, 'k'), "n", "v"}, 2, "", "at most 255 bytes"},
        {{"set", "HKXX\\A", "n", "v"}, 2, "", "must start with a root"},
        {{"set", Key + "\\Mail", "", "say \"hi\"\\\n"}, 0, "", ""},
        {{"export", "HKCU\\Software"},
         0,
         "[HKEY_CURRENT_USER\\Software]\n"
         "\n[HKEY_CURRENT_USER\\Software\\Ambrel]\n"
         "\n[HKEY_CURRENT_USER\\Software\\Ambrel\\Kestrin']\n"
         "\"AutoMail\"=dword:ffffffff\n"
         "\"GameStyle\"=dword:00000002\n"
         "\"Name\"=\"Ann\"\n"
         "\n[HKEY_CURRENT_USER\\Software\\Ambrel\\Kestrin'\\Mail]\n"
         "@=\"say \\\"hi\\\"\\\\\\n\"\n",
         ""},
        {{"export", "HKCU\\Nothing"}, 1, "", "no key HKEY_CURRENT_USER\\Nothing"},
        {{"delete", Key, "name"}, 0, "", ""},
        {{"delete", Key, "Name"}, 1, "", "no value \"Name\""},
        {{"delete-key", "HKCU\\SOFTWARE"}, 2, "", "has subkeys"},
        {{"delete-key", "HKCU"}, 2, "", "a root cannot be deleted"},
        {{"delete-key", "HKCU\\Nope"}, 1, "", "no key"},
        {{"delete-key", "-r", "HKCU\\SOFTWARE"}, 0, "", ""},
        {{"export", "HKCU"}, 0, "[HKEY_CURRENT_USER]\n", ""},
        {{"set", "HKLM\\SOFTWARE\\X", "n", "v"}, 3, "", "could not read or write"},
    };
    for (const auto& c : cases) {
        std::string shown;
        // Cut to 60 characters because one argument holds a name of 256 letters.
        for (const auto& arg : c.args)
            shown += " [" + arg.substr(0, 60) + "]";
        SCOPED_TRACE("hivekeep" + shown);
        const ToolRun run = runTool(c.args);
        EXPECT_EQ(run.status, c.status);
        if (c.checkOut) {
            EXPECT_EQ(run.out, c.out);
        }
        // No expected message means standard error must be empty. A search for "" would succeed in
        // any text and so prove nothing.
        if (c.errContains.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_NE(run.err.find(c.errContains), std::string::npos) << run.err;
        }
    }
    EXPECT_NE(runTool({"--help"}).out.find("Exit status: 0 done, 1 the key or value does not exist"),
              std::string::npos);
}

TEST_F(HivekeepTool, SaysSoWhenItSetsADamagedStoreAside)
{
    writeFile(userFile(), std::string(3000, '\x5a'));
    const ToolRun run = runTool({"get", "HKCU\\SOFTWARE", "x"});
    // Status 1, not 3: with the damaged file set aside the store counts as empty, so the value is
    // merely missing.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("was damaged; it was kept as " + userFile() + ".damaged-"), std::string::npos) << run.err;
    // The next write must work without any repair by the user.
    EXPECT_EQ(runTool({"set", "HKCU\\SOFTWARE", "x", "y"}).status, 0);
    EXPECT_EQ(runTool({"get", "HKCU\\SOFTWARE", "x"}).out, "y\n");
}

TEST_F(HivekeepTool, AStoreOutOfReachExitsThreeSayingWhy)
{
    const struct {
        const char* what;
        // Returns void because the ASSERT macros used inside need that. A failed one leaves only
        // the lambda, and the tool is still run afterwards.
        std::function<void()> prepare;
        std::vector<std::string> args;
        bool asNobody;
        std::string errContains;
    } cases[] = {
        {"its folder is a file",
         [this] { writeFile(m_root + "/config/hivekeep", "x"); },
         {"get", Key, "Name"},
         false,
         "Not a directory"},
        {"its folder is a file",
         [this] { writeFile(m_root + "/config/hivekeep", "x"); },
         {"export", "HKCU"},
         false,
         "Not a directory"},
        {"its folder is a file",
         [this] { writeFile(m_root + "/config/hivekeep", "x"); },
         {"delete", Key, "Name"},
         false,
         "Not a directory"},
        {"another user's private folder",
         [this] {
             ASSERT_EQ(runTool({"set", Key, "Name", "Ann"}).status, 0);
             ::chmod(m_root.c_str(), 0755);
             ::chmod((m_root + "/config").c_str(), 0755);
             if (::getuid() != 0)  // a user cannot be someone else here: a folder shut to all
                 ::chmod((m_root + "/config/hivekeep").c_str(), 0);
         },
         {"get", Key, "Name"},
         true,
         "Permission denied"},
        {"another user's store in a folder open to all",
         [this] {
             // As root, only the folders are opened here and the store file keeps the mode the
             // tool gave it. The expected refusal therefore also checks that the tool creates its
             // store closed to other users.
             ASSERT_EQ(runTool({"set", Key, "Name", "Ann"}).status, 0);
             ::chmod(m_root.c_str(), 0755);
             ::chmod((m_root + "/config").c_str(), 0755);
             ::chmod((m_root + "/config/hivekeep").c_str(), 0755);
             if (::getuid() != 0)
                 ::chmod(userFile().c_str(), 0);
         },
         {"get", Key, "Name"},
         true,
         "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.args[0]);
        std::filesystem::remove_all(m_root + "/config");
        c.prepare();
        const ToolRun run = runTool(c.args, c.asNobody);
        EXPECT_EQ(run.status, 3);
        // The message names the store file even when its folder is the obstacle, followed by the
        // system's reason.
        EXPECT_NE(run.err.find("could not read or write the settings store " + userFile() + ": " + c.errContains),
                  std::string::npos)
            << run.err;
    }
}

TEST_F(HivekeepTool, AStoreHeldByAStoppedProgramExitsThreeInsteadOfWaitingForEver)
{
    ASSERT_EQ(runTool({"set", Key, "Name", "Ann"}).status, 0);
    // Started before the pipe below exists. A holder forked later would inherit the write end, and
    // being stopped would keep it open, so the reading loop would not end.
    const pid_t holder = stoppedWhileOpening(m_root + "/config/hivekeep");
    ASSERT_GT(holder, 0);
    // Run in a child, so that a tool waiting for ever fails the test instead of hanging it.
    int result[2];
    ASSERT_EQ(::pipe(result), 0);
    const pid_t waiter = spawn([&] {
        ::close(result[0]);
        const ToolRun run = runTool({"get", Key, "Name"});
        // The child's ToolRun is lost with its memory, so status and message travel through the
        // pipe as text, such as "3" and a newline before the message. It is read only after the
        // child has ended, so it must fit in the pipe's buffer.
        const std::string report = std::to_string(run.status) + "\n" + run.err;
        return ::write(result[1], report.data(), report.size()) == static_cast<ssize_t>(report.size()) ? 0 : 1;
    });
    ::close(result[1]);
    EXPECT_EQ(exitStatusWithin(waiter, std::chrono::seconds(60)), 0);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(result[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(result[0]);
    ::kill(holder, SIGKILL);
    // SIGKILL ends even a stopped process. The holder has to be gone before the last get, which
    // shows that the store works again with its value intact.
    exitStatus(holder);
    EXPECT_EQ(report.substr(0, 2), "3\n") << report;
    EXPECT_NE(report.find("held by another program"), std::string::npos) << report;
    EXPECT_NE(report.find("could not read or write the settings store " + userFile()), std::string::npos) << report;
    EXPECT_EQ(runTool({"get", Key, "Name"}).out, "Ann\n");
}

TEST_F(HivekeepTool, ExportShowsOddKeyNamesQuotedAndEscapedAsValueNames)
{
    // Each would otherwise print lines that read as other keys and values.
    const std::string injected = "Evil]\n\"Injected\"=\"yes\"\n[HKEY_LOCAL_MACHINE";
    ASSERT_EQ(runTool({"set", "HKCU\\Odd\\" + injected, "v", "1"}).status, 0);
    ASSERT_EQ(runTool({"set", "HKCU\\Odd\\Say \"hi\"\t\x01", "v", "2"}).status, 0);
    // Brackets, spaces and an apostrophe alone don't cause quoting, so this name must come out as
    // it is.
    ASSERT_EQ(runTool({"set", "HKCU\\Odd\\Plain [name] it's", "v", "3"}).status, 0);
    const ToolRun all = runTool({"export", "HKCU\\Odd"});
    EXPECT_EQ(all.status, 0);
    // Only the odd part of the path is quoted, not the whole heading. Inside the quotes a newline
    // becomes \n, a tab \t, a quote \" and the byte 1 \x01, so each heading stays on one line.
    // Keys come sorted by name: Plain precedes Say although it was set after it.
    EXPECT_EQ(all.out, "[HKEY_CURRENT_USER\\Odd]\n"
                       "\n[HKEY_CURRENT_USER\\Odd\\\"Evil]\\n\\\"Injected\\\"=\\\"yes\\\"\\n"
                       "[HKEY_LOCAL_MACHINE\"]\n"
                       "\"v\"=\"1\"\n"
                       "\n[HKEY_CURRENT_USER\\Odd\\Plain [name] it's]\n"
                       "\"v\"=\"3\"\n"
                       "\n[HKEY_CURRENT_USER\\Odd\\\"Say \\\"hi\\\"\\t\\x01\"]\n"
                       "\"v\"=\"2\"\n");
    // Named on the command line, the key heads the export the same way.
    const ToolRun one = runTool({"export", "HKCU\\Odd\\" + injected});
    EXPECT_EQ(one.out, "[HKEY_CURRENT_USER\\Odd\\\"Evil]\\n\\\"Injected\\\"=\\\"yes\\\"\\n"
                       "[HKEY_LOCAL_MACHINE\"]\n"
                       "\"v\"=\"1\"\n");
}

}  // namespace
