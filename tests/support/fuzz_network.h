// For fuzz targets whose code or harness uses host sockets: the process
// moves into a network namespace of its own, with only its loopback up, so
// that what an input binds, connects to or sends never leaves it; and a
// harness's own blocking socket calls can hold off libFuzzer's timer signal.
#pragma once

#include <net/if.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zrk_fuzz {

// Ends the process with a message when the system refuses a namespace (it
// takes root, or user namespaces).
inline void isolateNetwork() {
    if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        std::fprintf(stderr, "this fuzz target needs a network namespace of its own: %s\n",
                     std::strerror(errno));
        std::exit(1);
    }
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq loopback{};
    std::strcpy(loopback.ifr_name, "lo");
    const bool up = probe >= 0 && ioctl(probe, SIOCGIFFLAGS, &loopback) == 0 &&
                    (loopback.ifr_flags |= IFF_UP, ioctl(probe, SIOCSIFFLAGS, &loopback) == 0);
    if (probe >= 0) close(probe);
    if (!up) {
        std::fprintf(stderr, "this fuzz target cannot bring its loopback up: %s\n", std::strerror(errno));
        std::exit(1);
    }
}

// Holds libFuzzer's timer signal (SIGALRM, installed without SA_RESTART) off
// this thread while it lives, so that the harness's own blocking calls are
// not cut short; a timer that fired meanwhile is delivered at its end.
class TimerSignalHeld {
public:
    TimerSignalHeld() {
        sigset_t alarm;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        pthread_sigmask(SIG_BLOCK, &alarm, &previous_);
    }
    ~TimerSignalHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    TimerSignalHeld(const TimerSignalHeld&) = delete;
    TimerSignalHeld& operator=(const TimerSignalHeld&) = delete;

private:
    sigset_t previous_;
};

}  // namespace zrk_fuzz
