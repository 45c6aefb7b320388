// SocketsWin32.cpp - the score exchange's sockets through Winsock, and the
// shell's opener for the browser.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <shellapi.h>

#include <mutex>

#include "SocketCalls.h"

namespace {

std::string Utf8(const wchar_t* w) {
    // The -1 length makes n count the closing null, so n is 1 for an empty text and 0 for a failed
    // conversion; both give an empty string.
    int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return std::string();
    std::string out((size_t)n - 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w, -1, &out[0], n, nullptr, nullptr);
    return out;
}

int LastSocketError() {
    int e = WSAGetLastError();
    // A failed call that left no error code must not be read as 0, which callers take for success.
    return e ? e : WSAECONNREFUSED;
}

}  // namespace

int net::Start() {
    static std::once_flag once;
    static int result = 0;
    // Winsock starts on the first call only; later calls, from whichever thread, get that first
    // result, a failure included.
    std::call_once(once, [] {
        WSADATA data;
        result = WSAStartup(MAKEWORD(2, 2), &data);
    });
    return result;
}

addrinfo* net::Lookup(const std::string& name, const std::string& port, int* rc) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    *rc = Start();
    // A failed start skips the lookup and leaves its own code in rc. A list that is returned must
    // go back through FreeAddresses.
    if (*rc == 0) *rc = getaddrinfo(name.c_str(), port.c_str(), &hints, &list);
    return *rc == 0 ? list : nullptr;
}

void net::FreeAddresses(addrinfo* list) { freeaddrinfo(list); }
const addrinfo* net::Next(const addrinfo* ai) { return ai->ai_next; }

net::Socket net::Open(const addrinfo* ai, int* err) {
    // Child processes don't inherit the handle; an inherited copy would keep the connection open
    // after Close.
    SOCKET s = WSASocketW(ai->ai_family, ai->ai_socktype, ai->ai_protocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        *err = LastSocketError();
        return kNoSocket;
    }
    return (Socket)s;
}

void net::Close(Socket s) { closesocket((SOCKET)s); }

int net::Connect(Socket s, const addrinfo* ai) {
    u_long on = 1;
    // The socket stays non-blocking after this, which is why Send and Recv can later answer
    // kAgain.
    ioctlsocket((SOCKET)s, FIONBIO, &on);
    if (connect((SOCKET)s, ai->ai_addr, (int)ai->ai_addrlen) == 0) return 0;
    int e = LastSocketError();
    return e == WSAEWOULDBLOCK || e == WSAEINPROGRESS ? kInProgress : e;
}

// Winsock has no connect time-out: the non-blocking connect and a bounded
// wait stand in for it.
int net::ConnectBlocking(Socket s, const addrinfo* ai, int ms) {
    int r = Connect(s, ai);
    if (r != kInProgress) return r;
    // A wait that ran out (0) and a failed select (-1) both end as WSAETIMEDOUT. A wait of 1 may
    // still be a refusal, so ConnectResult decides.
    if (Wait(s, true, ms) <= 0) return WSAETIMEDOUT;
    return ConnectResult(s);
}

int net::ConnectResult(Socket s) {
    int err = 0;
    int len = sizeof err;
    // Reading SO_ERROR also clears it, so the reason for a failed connect can be fetched only
    // once.
    if (getsockopt((SOCKET)s, SOL_SOCKET, SO_ERROR, (char*)&err, &len) != 0) return LastSocketError();
    return err;
}

// select, not WSAPoll: a refused connect shows in the exception set,
// which WSAPoll does not report on every Windows.
int net::Wait(Socket s, bool write, int ms) {
    fd_set ready, failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET((SOCKET)s, &ready);
    FD_SET((SOCKET)s, &failed);
    timeval tv{};
    tv.tv_sec = ms / 1000;
    // For example, 2500 ms becomes 2 s and 500000 microseconds.
    tv.tv_usec = (ms % 1000) * 1000;
    int r = select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed, &tv);
    // 1 means ready or failed; the caller learns which from its next call on the socket.
    if (r > 0) return 1;
    return r == 0 ? 0 : -1;
}

namespace {
long Outcome(int n) {
    // 0 passes through unchanged: from recv it means the peer has closed its side.
    if (n >= 0) return n;
    int e = LastSocketError();
    if (e == WSAEWOULDBLOCK || e == WSAEINTR) return net::kAgain;
    // Errors become negative numbers offset by 2: WSAECONNRESET (10054) gives -10056, and -n - 2
    // gives the code back.
    return -(long)e - 2;
}
}  // namespace

long net::Send(Socket s, const char* data, long len) { return Outcome(send((SOCKET)s, data, (int)len, 0)); }
long net::Recv(Socket s, char* data, long len) { return Outcome(recv((SOCKET)s, data, (int)len, 0)); }

int net::TimedOut() { return WSAETIMEDOUT; }

std::string net::Message(int err) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system stores its own buffer's address in text, hence the cast and
    // the LocalFree below.
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                             nullptr, (DWORD)err, 0, (LPWSTR)&text, 0, nullptr);
    std::string s = n && text ? Utf8(text) : std::string();
    if (text) LocalFree(text);
    while (!s.empty() && (s.back() == ' ' || s.back() == '.' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
    return s.empty() ? "Windows socket error " + std::to_string(err) : s;
}

// On Windows getaddrinfo returns Winsock error codes, so the system's message table covers them
// too.
std::string net::LookupMessage(int rc) { return Message(rc); }

// The shell opens the address with the user's browser.
int net::OpenBrowser(const std::string& address, std::string& failure) {
    int n = MultiByteToWideChar(CP_UTF8, 0, address.c_str(), -1, nullptr, 0);
    std::wstring w(n > 0 ? (size_t)n : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, address.c_str(), -1, &w[0], n);
    INT_PTR r = (INT_PTR)ShellExecuteW(nullptr, L"open", w.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteW reports success with a value above 32; it is not a real handle.
    if (r > 32) return 0;
    failure = "[shell] could not open the address: " + Message((int)GetLastError());
    return -1;
}
