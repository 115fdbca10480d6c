// Programs the tests and benchmarks start: CreateProcessW with a GBK command line, the handles in
// owners.
#pragma once

#include <windows.h>

#include <string>

#include "runtime/win32/handles.h"

namespace support {

struct StartedProcess {
  rt::UniqueHandle process;
  rt::UniqueHandle thread;
  DWORD id = 0;
  explicit operator bool() const { return static_cast<bool>(process); }
};

// Starts `command_line` (quoted as CreateProcess splits it) in `folder` (empty: ours). With
// `output`, an inheritable handle, the program's standard output and error go there. Empty when
// the start fails; GetLastError tells why.
StartedProcess StartProcess(const std::string& command_line, const std::string& folder = {},
                            HANDLE output = nullptr);

// An inheritable handle of NUL, for output that is thrown away.
rt::UniqueHandle OpenNul();

}  // namespace support
