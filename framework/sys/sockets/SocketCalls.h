// SocketCalls.h - the operating system's side of the score exchange:
// sockets (BSD sockets or Winsock), their errors, and starting a browser.
// Http.cpp runs the exchange on these; SocketsPosix.cpp and
// SocketsWin32.cpp answer them.
#pragma once

#include <cstdint>
#include <string>

struct addrinfo;

namespace net {

using Socket = std::intptr_t;
constexpr Socket kNoSocket = -1;

// Outcomes besides 0 (done) and an error code.
constexpr int kInProgress = -1;   // a non-blocking connect goes on
constexpr int kAgain = -2;        // nothing to send or read yet

// Readies the socket library (once); 0, or its error code.
int Start();
// The stream addresses of name:port (a list the caller frees with
// FreeAddresses), or nullptr with *rc set to the lookup's code.
addrinfo* Lookup(const std::string& name, const std::string& port, int* rc);
void FreeAddresses(addrinfo* list);
const addrinfo* Next(const addrinfo* ai);
// A new non-blocking stream socket for ai, not inherited by children;
// kNoSocket with *err set when none can be made.
Socket Open(const addrinfo* ai, int* err);
void Close(Socket s);
// Begins connecting: 0 connected, kInProgress, or an error code.
int Connect(Socket s, const addrinfo* ai);
// Connects the blocking way, giving up after ms; 0 or an error code.
int ConnectBlocking(Socket s, const addrinfo* ai, int ms);
// The outcome of a finished non-blocking connect: 0 or an error code.
int ConnectResult(Socket s);
// Waits at most ms for room to send (write) or data or an end (read):
// 1 ready, 0 not within ms (or interrupted), -1 failed.
int Wait(Socket s, bool write, int ms);
// Bytes sent or received (0: the peer closed, for Recv), or kAgain, or
// -(error code) - 2 for a failure; ErrorOf turns that back into the code.
long Send(Socket s, const char* data, long len);
long Recv(Socket s, char* data, long len);
inline int ErrorOf(long r) { return (int)(-r - 2); }
// An error code meaning the wait ran out.
int TimedOut();
// The system's wording of an error code.
std::string Message(int err);
// The wording of a failed name lookup's code.
std::string LookupMessage(int rc);

// Opens address in the user's browser (never through a shell); the
// opener's exit status, or -1 with failure set when it could not run.
int OpenBrowser(const std::string& address, std::string& failure);

}  // namespace net
