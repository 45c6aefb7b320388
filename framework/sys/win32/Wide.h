// Wide.h - UTF-8 inside the program, UTF-16 at Windows' own calls, and
// error codes that say whose they are.
#pragma once

#include <string>

namespace win {

std::wstring Wide(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);

// Windows' error codes (GetLastError, WSAGetLastError) travel beside the C
// library's errno values in the same int: they are moved above every errno
// value so a message can be worded by the right party.
constexpr int kSystemErrorBase = 0x10000;
inline int SystemError(unsigned long code) { return kSystemErrorBase + (int)(code & 0xffff); }
// The last Windows error of this thread as such a code.
int LastError();
// Windows' own wording of a Windows error code (without the code base),
// without its closing full stop and line break.
std::string SystemMessage(unsigned long code);

}  // namespace win
