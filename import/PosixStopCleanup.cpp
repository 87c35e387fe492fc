#include "StopCleanup.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace ImportSystem {

namespace {

constexpr int Stops[] = {SIGINT, SIGTERM, SIGHUP};

// What the handler reads: only a lock-free atomic is safe to read in a signal handler.
std::atomic<const char*> Watched{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

// The actions the handlers replaced, put back when the file is forgotten and by the handler
// itself before the signal is raised again.
struct sigaction Replaced[std::size(Stops)];
bool Installed[std::size(Stops)];

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int stop : Stops) {
        sigaddset(&set, stop);
    }
    return set;
}

// Only async-signal-safe calls: unlink, sigaction and raise. The signal stays blocked until
// the handler returns, so the raise ends the program then, by the action it had before.
extern "C" void RemoveAndDie(int signal) {
    const int savedErrno = errno;
    if (const char* name = Watched.exchange(nullptr)) {
        ::unlink(name);
    }
    for (std::size_t at = 0; at < std::size(Stops); ++at) {
        if (Stops[at] == signal && Installed[at]) {
            ::sigaction(signal, &Replaced[at], nullptr);
        }
    }
    ::raise(signal);
    errno = savedErrno;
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
    Watched = temporary.c_str();
    struct sigaction handler {};
    handler.sa_handler = RemoveAndDie;
    sigemptyset(&handler.sa_mask);
    for (std::size_t at = 0; at < std::size(Stops); ++at) {
        if (Installed[at]) {
            continue;
        }
        // Started with the signal ignored (nohup, a background job), the program keeps to it.
        if (::sigaction(Stops[at], nullptr, &Replaced[at]) != 0 ||
            Replaced[at].sa_handler == SIG_IGN) {
            continue;
        }
        Installed[at] = ::sigaction(Stops[at], &handler, nullptr) == 0;
    }
}

void StopCleanup::Forget() noexcept {
    Watched = nullptr;
    for (std::size_t at = 0; at < std::size(Stops); ++at) {
        if (Installed[at]) {
            ::sigaction(Stops[at], &Replaced[at], nullptr);
            Installed[at] = false;
        }
    }
}

} // namespace ImportSystem
