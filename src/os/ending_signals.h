#pragma once
// The signals that end a process, and what a careful writer undoes when one comes: a handler that
// removes the files being written and puts back a target changed in place, then lets the signal
// end the process as it would have; and a hold that keeps those signals back while a step and
// its bookkeeping happen together.
#include <csignal>
#include <string>

namespace sonorak::os {

// Every signal whose default action ends the process (terminate or dump core), the real-time
// signals among them, except SIGKILL and SIGSTOP, which no process can catch.
const sigset_t& EndingSignals();

// Makes every ending signal run the clean-up recorded by SetPendingCleanup before the process
// ends as the signal says; a signal ignored at start, or already handled by someone else (a
// sanitizer's fault handler), is left as it was. Call once at start-up of a program that writes
// files.
void RemoveTemporaryFileOnSignals();

// What an ending signal undoes. Remove: the files `temporary` and `backup` (either may be empty)
// go, the target is untouched. Restore: the target is being changed in place; the bytes of
// `backup` go back into `target`, then both files go (the backup stays when it cannot be put
// back). Call with the ending signals held. Paths longer than PATH_MAX are not recorded.
enum class Undo { Nothing, Remove, Restore };
void SetPendingCleanup(Undo what, const std::string& temporary, const std::string& backup = std::string(),
                       const std::string& target = std::string());

// Holds the ending signals back in this thread for its lifetime; one that comes to another thread
// meanwhile is passed on to this one, so it waits too. A signal that came while held is taken
// when the last hold ends.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

    // Whether an ending signal came while they were held.
    static bool interrupted();

private:
    sigset_t m_previous;
};

// Copies the bytes of the file open as `from`, from its position, over `to` from its position,
// and cuts `to` where they end. Only calls a signal handler may make; false when a step failed,
// with errno set.
bool CopyBytes(int from, int to);
// Puts the bytes of `backup` back into `target` and removes the backup; the backup stays when
// that fails, so the old bytes are never lost. Safe in a signal handler.
bool RestoreFromBackup(const char* backup, const char* target);

// For the tests, which must interrupt a write at a known point rather than race it ("created":
// the temporary file exists; "commit": its bytes are synced, the rename or the copy in place is
// next; "copied": the new bytes are in place, the ending signals held): with SONORAK_TEST_HOLD
// naming `point`, says "hold POINT" on standard error and waits there for a
// signal, which then arrives exactly as it would at that point (it stays pending when
// `signalsHeld`, as if it had come during the hold).
void HoldForTest(const char* point, bool signalsHeld);

} // namespace sonorak::os
