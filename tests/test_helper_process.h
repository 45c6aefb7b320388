// A python3 helper process for tests that talk to servers on loopback:
// it prints its port on its first line and is stopped with its owner.
#pragma once

#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

// A helper process (python3 with its arguments) that prints its port on
// its first line; stopped when the owner goes away.
struct Helper {
    pid_t pid = -1;
    int port = 0;
    std::string firstLine;

    explicit Helper(std::vector<std::string> args) {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        posix_spawn_file_actions_addclose(&fa, fds[1]);
        args.insert(args.begin(), "python3");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        if (posix_spawnp(&pid, "python3", &fa, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        char c;
        while (pid > 0) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 20000) <= 0 || read(fds[0], &c, 1) != 1 || c == '\n') break;
            firstLine += c;
        }
        close(fds[0]);
        size_t at = firstLine.find_last_of(": ");
        if (at != std::string::npos) port = atoi(firstLine.c_str() + at + 1);
    }
    ~Helper() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    std::string Host() const { return "127.0.0.1:" + std::to_string(port); }
};
