// The outcome of one Win32 call: whether it worked, and the thread's error code when it failed.
#pragma once

#include <cstdint>

namespace rt {

struct OsResult {
  bool ok;
  uint32_t error;  // GetLastError after a failure; 0 after success
};

// Windows' error codes for "nothing there".
bool IsNotFound(uint32_t error);

}  // namespace rt
