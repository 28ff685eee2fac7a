/*
 * A handler and a scoped hold share one process-wide record of what to undo. A writer blocks the
 * ending signals with EndingSignalsHeld, changes its files, records the matching undo with
 * SetPendingCleanup and lets the hold end. A signal taken later runs cleanUpAndEnd, which acts on
 * that record and raises the signal again with its default action. The paths sit in fixed buffers
 * and the copying uses plain system calls, because the handler can interrupt the program in the
 * middle of an allocation.
 */
#include "ending_signals.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace sonorak::os {
namespace {

// What each signal does to a process that does not catch it, as Linux defines it (signal(7)); the
// real-time signals, numbered at run time, all end it.
enum class Default { End, Core, Ignore, Stop, Continue };
struct SignalDefault {
    int signal;
    Default action;
    bool fault; // sent by the kernel for the instruction that faulted: holding it back cannot work
};
constexpr SignalDefault kSignals[] = {
    {SIGHUP, Default::End, false},    {SIGINT, Default::End, false},     {SIGQUIT, Default::Core, false},
    {SIGILL, Default::Core, true},    {SIGTRAP, Default::Core, true},    {SIGABRT, Default::Core, false},
    {SIGBUS, Default::Core, true},    {SIGFPE, Default::Core, true},     {SIGKILL, Default::End, false},
    {SIGUSR1, Default::End, false},   {SIGSEGV, Default::Core, true},    {SIGUSR2, Default::End, false},
    {SIGPIPE, Default::End, false},   {SIGALRM, Default::End, false},    {SIGTERM, Default::End, false},
#ifdef SIGSTKFLT
    {SIGSTKFLT, Default::End, false},
#endif
    {SIGCHLD, Default::Ignore, false}, {SIGCONT, Default::Continue, false}, {SIGSTOP, Default::Stop, false},
    {SIGTSTP, Default::Stop, false},  {SIGTTIN, Default::Stop, false},   {SIGTTOU, Default::Stop, false},
    {SIGURG, Default::Ignore, false}, {SIGXCPU, Default::Core, false},   {SIGXFSZ, Default::Core, false},
    {SIGVTALRM, Default::End, false}, {SIGPROF, Default::End, false},    {SIGWINCH, Default::Ignore, false},
    {SIGIO, Default::End, false},
#ifdef SIGPWR
    {SIGPWR, Default::End, false},
#endif
    {SIGSYS, Default::Core, true},
};

bool catchable(int signal)
{
    return signal != SIGKILL && signal != SIGSTOP;
}

// The ending signals (`withFaults`), or those of them a thread can hold back.
sigset_t collect(bool withFaults)
{
    sigset_t set;
    sigemptyset(&set);
    // SIGTERM passes in both sets and SIGSEGV only with `withFaults`; SIGCHLD fails on its action
    // and SIGKILL on catchable().
    for (const SignalDefault& s : kSignals)
        if ((s.action == Default::End || s.action == Default::Core) && catchable(s.signal) && (withFaults || !s.fault))
            sigaddset(&set, s.signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        sigaddset(&set, signal);
    return set;
}

const sigset_t& heldSignals()
{
    static const sigset_t set = collect(false);
    return set;
}

// The clean-up, for the handler: fixed buffers, since a handler may touch nothing that allocates.
char g_temporary[PATH_MAX + 1];
char g_backup[PATH_MAX + 1];
char g_target[PATH_MAX + 1];
// A sig_atomic_t is read and written whole, so the handler sees one Undo value or another, never a
// mixture.
volatile std::sig_atomic_t g_undo = static_cast<int>(Undo::Nothing);
// The thread holding the ending signals, while g_holds > 0.
pthread_t g_holder;
volatile std::sig_atomic_t g_holds = 0;

// The caller has checked that `from` has at most PATH_MAX bytes; the extra one is the NUL. An
// empty path leaves just that NUL, which removeIfNamed takes as no file.
void copyPath(char* to, const std::string& from)
{
    std::memcpy(to, from.c_str(), from.size() + 1);
}

void removeIfNamed(const char* path)
{
    if (path[0] != '\0')
        ::unlink(path);
}

extern "C" void cleanUpAndEnd(int signal)
{
    const int saved = errno;
    if (g_holds > 0 && !pthread_equal(pthread_self(), g_holder)) {
        // The writer's thread holds the ending signals: this one waits there, as if sent to it.
        ::pthread_kill(g_holder, signal);
        errno = saved;
        return;
    }
    // The record is cleared before the work starts, so a handler entered later finds Nothing
    // instead of beginning the same undo again.
    const int undo = g_undo;
    g_undo = static_cast<int>(Undo::Nothing);
    if (undo == static_cast<int>(Undo::Restore)) {
        // A successful restore has already removed the backup. After a failed one the temporary
        // file stays too, so both the old and the new bytes can still be found.
        if (RestoreFromBackup(g_backup, g_target))
            removeIfNamed(g_temporary);
    } else if (undo == static_cast<int>(Undo::Remove)) {
        removeIfNamed(g_temporary);
        removeIfNamed(g_backup);
    }
    errno = saved;
    // The default action must be back before the raise: the signal is blocked while its own
    // handler runs, so it stays pending and then ends the process with the status its parent
    // expects.
    std::signal(signal, SIG_DFL);
    std::raise(signal); // taken once the handler returns, as the default action
}

} // namespace

const sigset_t& EndingSignals()
{
    static const sigset_t set = collect(true);
    return set;
}

void RemoveTemporaryFileOnSignals()
{
    for (int signal = 1; signal < NSIG; ++signal) {
        // Comparing with 1 leaves out a signal outside the set (0) as well as a number sigismember
        // refuses (-1).
        if (sigismember(&EndingSignals(), signal) != 1)
            continue;
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) != 0)
            continue;
        if (previous.sa_handler != SIG_DFL || (previous.sa_flags & SA_SIGINFO) != 0)
            continue; // ignored by whoever started us (nohup, a background job), or someone else's
        struct sigaction action {};
        action.sa_handler = cleanUpAndEnd;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

void SetPendingCleanup(Undo what, const std::string& temporary, const std::string& backup, const std::string& target)
{
    // Disarmed before the buffers change and armed again after the last copy, so that a
    // half-written path is not paired with an active undo. Each call replaces the whole previous
    // record.
    g_undo = static_cast<int>(Undo::Nothing);
    if (what == Undo::Nothing || temporary.size() > PATH_MAX || backup.size() > PATH_MAX || target.size() > PATH_MAX)
        return;
    copyPath(g_temporary, temporary);
    copyPath(g_backup, backup);
    copyPath(g_target, target);
    g_undo = static_cast<int>(what);
}

EndingSignalsHeld::EndingSignalsHeld()
{
    ::pthread_sigmask(SIG_BLOCK, &heldSignals(), &m_previous);
    // Holds nest, as when commit() calls discard(): the count goes 1, 2, 1, and the inner hold
    // saves a mask that already blocks the signals, so its end releases nothing. The holder is
    // stored before the count rises, since the handler reads it as soon as the count is above 0.
    if (g_holds == 0)
        g_holder = pthread_self();
    g_holds = g_holds + 1;
}

EndingSignalsHeld::~EndingSignalsHeld()
{
    g_holds = g_holds - 1;
    ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

// Meaningful only during a hold, since an unblocked signal is taken at once and never seen
// pending. sigpending reports signals sent to this thread and to the whole process; looking does
// not consume them.
bool EndingSignalsHeld::interrupted()
{
    sigset_t pending;
    ::sigpending(&pending);
    for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(&heldSignals(), signal) == 1 && sigismember(&pending, signal) == 1)
            return true;
    return false;
}

bool CopyBytes(int from, int to)
{
    char buffer[1 << 14];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write may take fewer bytes than asked: if 10000 of 16384 go out, the next one sends
        // the remaining 6384. An interrupted write adds 0 and is tried again.
        for (ssize_t done = 0; done < n;) {
            const ssize_t m = ::write(to, buffer + done, static_cast<std::size_t>(n - done));
            if (m < 0 && errno != EINTR)
                return false;
            done += m < 0 ? 0 : m;
        }
    }
    // Copying 400 bytes over a file of 1000 would leave 600 old ones behind; cutting at the final
    // position removes them.
    const off_t end = ::lseek(to, 0, SEEK_CUR);
    return end >= 0 && ::ftruncate(to, end) == 0;
}

bool RestoreFromBackup(const char* backup, const char* target)
{
    const int from = ::open(backup, O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return false;
    // Opened without truncation, so the target keeps its inode and its other names; CopyBytes cuts
    // it to length. The backup is unlinked only after fsync has succeeded on the target.
    const int to = ::open(target, O_WRONLY | O_CLOEXEC | O_NOCTTY);
    const bool restored = to >= 0 && CopyBytes(from, to) && ::fsync(to) == 0;
    if (to >= 0)
        ::close(to);
    ::close(from);
    return restored && ::unlink(backup) == 0;
}

void HoldForTest(const char* point, bool signalsHeld)
{
    const char* hold = std::getenv("SONORAK_TEST_HOLD");
    if (!hold || std::strcmp(hold, point) != 0)
        return;
    const std::string said = std::string("hold ") + point + "\n";
    (void)!::write(STDERR_FILENO, said.data(), said.size());
    if (!signalsHeld) {
        for (;;)
            ::pause();
    }
    // sigwait takes the signal out of the pending set, so it is raised again; still blocked in
    // this thread, it is then found by interrupted().
    int signal = 0;
    ::sigwait(&heldSignals(), &signal);
    ::raise(signal); // pending again, as if it had come while held
}

} // namespace sonorak::os
