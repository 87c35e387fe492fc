#include "StopCleanup.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <pthread.h>
#include <stdexcept>
#include <unistd.h>

namespace ImportSystem {

namespace {

// The signals another process sends to end a program, and ABRT, so that an abort() of the
// program's own, std::terminate's, leaves nothing behind either. Not the program's faults
// (SEGV, BUS, FPE, ILL, TRAP, SYS): they come from the code itself, which a handler cannot
// trust to go on.
constexpr int Stops[] = {
    SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM,   SIGUSR1, SIGUSR2,
    SIGALRM, SIGPIPE, SIGXCPU,   SIGVTALRM, SIGPROF, SIGABRT,
#ifdef __linux__
    SIGPOLL, SIGPWR,  SIGSTKFLT,
#endif
};

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int stop : Stops) {
        sigaddset(&set, stop);
    }
#ifdef SIGRTMIN
    // Not constants in the GNU C library: its threads keep the first ones for themselves.
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        sigaddset(&set, signal);
    }
#endif
    return set;
}

// What the handler reads: only a lock-free atomic is safe to read in a signal handler.
std::atomic<const char*> Watched[StopCleanup::MostWatched];
static_assert(std::atomic<const char*>::is_always_lock_free);

bool AnyWatched() {
    for (const std::atomic<const char*>& name : Watched) {
        if (name.load() != nullptr) {
            return true;
        }
    }
    return false;
}

// The actions the handlers replaced, by signal number, put back when the file is forgotten and
// by the handler itself before the signal is raised again.
struct sigaction Replaced[NSIG];
bool Installed[NSIG];

// Only async-signal-safe calls: unlink, sigaction and raise. The other stops are blocked while
// it runs, so that none ends the program between the name taken and the file removed; this one
// stays blocked until the handler returns, so the raise ends the program then, by the action it
// had before.
extern "C" void RemoveAndDie(int signal) {
    const int savedErrno = errno;
    for (std::atomic<const char*>& watched : Watched) {
        if (const char* name = watched.exchange(nullptr)) {
            ::unlink(name);
        }
    }
    if (signal > 0 && signal < NSIG && Installed[signal]) {
        ::sigaction(signal, &Replaced[signal], nullptr);
    }
    ::raise(signal);
    errno = savedErrno;
}

// Replaces the signal's action unless the program was started ignoring it (nohup, a
// background job): it keeps to that.
void Replace(int signal, const struct sigaction& action) {
    if (Installed[signal] || ::sigaction(signal, nullptr, &Replaced[signal]) != 0 ||
        Replaced[signal].sa_handler == SIG_IGN) {
        return;
    }
    Installed[signal] = ::sigaction(signal, &action, nullptr) == 0;
}

sigset_t Previous;

} // namespace

StopCleanup::StopCleanup() {
    const sigset_t stops = StopSet();
    ::pthread_sigmask(SIG_BLOCK, &stops, &Previous);
}

StopCleanup::~StopCleanup() {
    ::pthread_sigmask(SIG_SETMASK, &Previous, nullptr);
}

void StopCleanup::Watch(const std::string& temporary) {
    std::atomic<const char*>* free = std::find(std::begin(Watched), std::end(Watched), nullptr);
    if (free == std::end(Watched)) {
        throw std::logic_error("StopCleanup: too many files watched");
    }
    *free = temporary.c_str();
    struct sigaction handler {};
    handler.sa_handler = RemoveAndDie;
    handler.sa_mask = StopSet();
    for (int signal = 1; signal < NSIG; ++signal) {
        if (sigismember(&handler.sa_mask, signal) == 1) {
            Replace(signal, handler);
        }
    }
    // Past a file size limit (ulimit -f) the write fails with EFBIG and is said like a full disc,
    // instead of the signal's ending the program with the file left.
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    sigemptyset(&ignored.sa_mask);
    Replace(SIGXFSZ, ignored);
}

void StopCleanup::Forget(const std::string& temporary) noexcept {
    for (std::atomic<const char*>& watched : Watched) {
        if (watched.load() == temporary.c_str()) {
            watched = nullptr;
        }
    }
    if (AnyWatched()) {
        return;
    }
    for (int signal = 1; signal < NSIG; ++signal) {
        if (Installed[signal]) {
            ::sigaction(signal, &Replaced[signal], nullptr);
            Installed[signal] = false;
        }
    }
}

} // namespace ImportSystem
