// SocketsPosix.cpp - the score exchange's sockets on a POSIX system, and
// xdg-open for the browser.
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "SocketCalls.h"

// Carries the exchange over BSD sockets, getaddrinfo and poll, and starts xdg-open for the
// browser. A socket leaves Open in blocking mode: Connect makes it non-blocking before connecting,
// ConnectBlocking only once connected. Send and Recv return at once either way, so the caller
// pairs them with Wait. Their errno values pass through Outcome, which folds them into negative
// results.
extern char** environ;

int net::Start() { return 0; }

addrinfo* net::Lookup(const std::string& name, const std::string& port, int* rc) {
    addrinfo hints{};
    // Both IPv4 and IPv6 addresses may come back; Fetch tries them in list order.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    *rc = getaddrinfo(name.c_str(), port.c_str(), &hints, &list);
    return *rc == 0 ? list : nullptr;
}

void net::FreeAddresses(addrinfo* list) { freeaddrinfo(list); }
const addrinfo* net::Next(const addrinfo* ai) { return ai->ai_next; }

net::Socket net::Open(const addrinfo* ai, int* err) {
    int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) {
        *err = errno;
        return kNoSocket;
    }
    return fd;
}

void net::Close(Socket s) { close((int)s); }

int net::Connect(Socket s, const addrinfo* ai) {
    int fd = (int)s;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    if (connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) return 0;
    if (errno == EINPROGRESS) return kInProgress;
    return errno ? errno : ECONNREFUSED;
}

// Bounded by the send time-out Linux applies to connect.
int net::ConnectBlocking(Socket s, const addrinfo* ai, int ms) {
    int fd = (int)s;
    timeval tv{};
    tv.tv_sec = ms / 1000;
    // A zero time-out would mean no limit, so ms = 0 becomes 1000 us; 2500 ms gives 2 s and 500000
    // us.
    tv.tv_usec = (ms % 1000) * 1000 + (ms > 0 ? 0 : 1000);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    int r = connect(fd, ai->ai_addr, ai->ai_addrlen) == 0 ? 0 : (errno ? errno : ECONNREFUSED);
    if (r == 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    return r;
}

int net::ConnectResult(Socket s) {
    int err = 0;
    socklen_t len = sizeof err;
    // SO_ERROR holds how the background connect ended; writability alone doesn't tell success from
    // refusal.
    if (getsockopt((int)s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno ? errno : ECONNREFUSED;
    return err;
}

int net::Wait(Socket s, bool write, int ms) {
    pollfd p{(int)s, (short)(write ? POLLOUT : POLLIN), 0};
    int r = poll(&p, 1, ms);
    // An error or hang-up also counts as ready; the next call on the socket reports it.
    if (r > 0) return 1;
    if (r < 0 && errno != EINTR) return -1;
    return 0;
}

namespace {
long Outcome(long n) {
    if (n >= 0) return n;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return net::kAgain;
    // The offset keeps codes clear of kInProgress and kAgain: errno 1 becomes -3, and ErrorOf(-3)
    // gives 1 again.
    return -(long)errno - 2;
}
}  // namespace

long net::Send(Socket s, const char* data, long len) {
    // Without MSG_NOSIGNAL, sending to a closed peer would raise SIGPIPE instead of returning
    // EPIPE.
    return Outcome((long)send((int)s, data, (size_t)len, MSG_NOSIGNAL | MSG_DONTWAIT));
}

long net::Recv(Socket s, char* data, long len) { return Outcome((long)recv((int)s, data, (size_t)len, MSG_DONTWAIT)); }

int net::TimedOut() { return ETIMEDOUT; }
std::string net::Message(int err) { return strerror(err); }
std::string net::LookupMessage(int rc) { return gai_strerror(rc); }

// xdg-open with the address as its one argument (no shell).
int net::OpenBrowser(const std::string& address, std::string& failure) {
    char prog[] = "xdg-open";
    std::string arg = address;
    char* argv[] = {prog, &arg[0], nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, prog, nullptr, nullptr, argv, environ) != 0) {
        failure = "[xdg-open] could not be started";
        return -1;
    }
    int status = 0;
    // Blocks until the opener exits, resuming when a signal interrupts the wait.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
