// Load generator for the score service benchmark: N connections at once,
// each request on its own connection with Connection: close, as the game
// sends it. Reads the request targets (one per line) from a file, uses each
// once in order (wrapping around with --cycle) until the time is up, and
// writes one line per finished request: target index, HTTP status (0 when
// the connection failed) and the time from connect to the end of the reply
// in microseconds.
//
//   scores_loadgen PORT CONNECTIONS SECONDS TARGETS OUT [--cycle] [--host NAME]
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Slot {
    int fd = -1;
    size_t target = 0;
    std::string request;
    size_t sent = 0;
    std::string reply;
    Clock::time_point start;
};

long Micros(Clock::time_point a, Clock::time_point b) {
    return (long)std::chrono::duration_cast<std::chrono::microseconds>(b - a).count();
}

int Status(const std::string& reply) {
    if (reply.compare(0, 7, "HTTP/1.") != 0 || reply.size() < 12) return 0;
    return std::atoi(reply.c_str() + 9);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s PORT CONNECTIONS SECONDS TARGETS OUT [--cycle] [--host NAME]\n", argv[0]);
        return 2;
    }
    int port = std::atoi(argv[1]);
    int conns = std::atoi(argv[2]);
    double seconds = std::atof(argv[3]);
    bool cycle = false;
    std::string host = "127.0.0.1";
    // As the game sends it.
    std::string agent = "Quillhop/1 ZOLTFrame/v0.95";
    for (int i = 6; i < argc; i++) {
        if (!std::strcmp(argv[i], "--cycle")) cycle = true;
        if (!std::strcmp(argv[i], "--host") && i + 1 < argc) host = argv[++i];
    }
    std::vector<std::string> targets;
    std::ifstream in(argv[4]);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) targets.push_back(line);
    if (targets.empty() || conns < 1) return 2;
    FILE* out = std::fopen(argv[5], "w");
    if (!out) return 2;

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons((uint16_t)port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int ep = epoll_create1(0);
    std::vector<Slot> slots(conns);
    size_t next = 0;
    Clock::time_point end = Clock::now() + std::chrono::microseconds((long)(seconds * 1e6));
    int open = 0;

    auto finish = [&](Slot& s, int status) {
        std::fprintf(out, "%zu %d %ld\n", s.target, status, Micros(s.start, Clock::now()));
        epoll_ctl(ep, EPOLL_CTL_DEL, s.fd, nullptr);
        close(s.fd);
        s.fd = -1;
        open--;
    };
    auto launch = [&](Slot& s) {
        if (Clock::now() >= end || (!cycle && next >= targets.size())) return;
        s.target = next % targets.size();
        next++;
        s.request = "GET " + targets[s.target] + " HTTP/1.1\r\nHost: " + host + "\r\nUser-Agent: " + agent +
                    "\r\nConnection: close\r\n\r\n";
        s.sent = 0;
        s.reply.clear();
        s.start = Clock::now();
        s.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        int one = 1;
        setsockopt(s.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        open++;
        if (connect(s.fd, (sockaddr*)&addr, sizeof addr) != 0 && errno != EINPROGRESS) {
            epoll_event ev{};
            ev.data.ptr = &s;
            epoll_ctl(ep, EPOLL_CTL_ADD, s.fd, &ev);
            finish(s, 0);
            return;
        }
        epoll_event ev{};
        ev.events = EPOLLOUT | EPOLLIN;
        ev.data.ptr = &s;
        epoll_ctl(ep, EPOLL_CTL_ADD, s.fd, &ev);
    };
    for (auto& s : slots) launch(s);
    std::vector<epoll_event> events(conns);
    char buf[65536];
    while (open > 0) {
        int n = epoll_wait(ep, events.data(), conns, 1000);
        for (int i = 0; i < n; i++) {
            Slot& s = *(Slot*)events[i].data.ptr;
            if (s.fd < 0) continue;
            if (s.sent < s.request.size() && (events[i].events & EPOLLOUT)) {
                ssize_t w = send(s.fd, s.request.data() + s.sent, s.request.size() - s.sent, MSG_NOSIGNAL);
                if (w < 0 && errno != EAGAIN) {
                    finish(s, 0);
                    launch(s);
                    continue;
                }
                if (w > 0) s.sent += (size_t)w;
                if (s.sent == s.request.size()) {
                    epoll_event ev{};
                    ev.events = EPOLLIN;
                    ev.data.ptr = &s;
                    epoll_ctl(ep, EPOLL_CTL_MOD, s.fd, &ev);
                }
            }
            if (events[i].events & (EPOLLIN | EPOLLERR | EPOLLHUP)) {
                for (;;) {
                    ssize_t r = recv(s.fd, buf, sizeof buf, 0);
                    if (r > 0) {
                        s.reply.append(buf, (size_t)r);
                        continue;
                    }
                    if (r < 0 && errno == EAGAIN) break;
                    // End of the reply (or a failed connection: status 0).
                    finish(s, r == 0 ? Status(s.reply) : 0);
                    launch(s);
                    break;
                }
            }
        }
    }
    std::fclose(out);
    return 0;
}
