#pragma once

// Work in child processes: other programs using the store at once, a caller that must not hang,
// a user other than the store's owner.

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs body in a child process; the child's exit status is body's result.
inline pid_t spawn(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    return pid;
}

inline int exitStatus(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// As exitStatus, but a child still running after the limit is killed and reported as -1:
// a hang fails the test instead of stopping the run.
inline int exitStatusWithin(pid_t pid, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// In a child run by root: become the unprivileged user "nobody", so that another user's
// private folder really is out of reach. False when that fails.
inline bool becomeNobody()
{
    constexpr uid_t Nobody = 65534;
    return ::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0;
}

// A program stopped (Ctrl-Z) while it opens the store: it holds the lock that every opener takes
// on the store's folder while it opens, and never lets go. Returns once the lock is held; the
// caller kills the child.
inline pid_t stoppedWhileOpening(const std::string& folder)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = spawn([&] {
        ::close(ready[0]);
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready[1], "r", 1) != 1)
            return 1;
        ::raise(SIGSTOP);
        return 0;
    });
    ::close(ready[1]);
    char signal = 0;
    const bool held = ::read(ready[0], &signal, 1) == 1;
    ::close(ready[0]);
    if (!held) {
        exitStatus(pid);
        return -1;
    }
    return pid;
}
