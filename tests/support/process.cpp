#include "tests/support/process.h"

#include "tests/support/gbk.h"

namespace support {

StartedProcess StartProcess(const std::string& command_line, const std::string& folder,
                            HANDLE output) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  if (output != nullptr) {
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = output;
    si.hStdError = output;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  }
  PROCESS_INFORMATION pi{};
  std::wstring line = Wide(command_line);
  const std::wstring in = Wide(folder);
  StartedProcess started;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, output != nullptr, 0, nullptr,
                      in.empty() ? nullptr : in.c_str(), &si, &pi))
    return started;
  started.process.reset(pi.hProcess);
  started.thread.reset(pi.hThread);
  started.id = pi.dwProcessId;
  return started;
}

rt::UniqueHandle OpenNul() {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  return rt::UniqueHandle(
      rt::NullIfInvalid(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inheritable, OPEN_EXISTING, 0, nullptr)));
}

}  // namespace support
