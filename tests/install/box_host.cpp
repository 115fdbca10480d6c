// Shows one box through the runtime's message-box command, with the arguments of its command line,
// beside a top-level window of its own thread: box_host STYLE TEXT [TITLE] (no TITLE: omitted).
// The exit code is the command's integer result, or kNotAnInteger. The arguments are read as
// UTF-16 and handed on as GBK, whatever the code page.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/core/commands.h"
#include "runtime/win32/handles.h"
#include "tests/support/gbk.h"

namespace {

constexpr wchar_t kClass[] = L"VelmoraBoxHost";
constexpr wchar_t kTitle[] = L"box host";
constexpr int kNotAnInteger = 0xFFFF;
constexpr int kBadArguments = 0xFFFE;

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const std::vector<std::string> argv = support::Arguments();
  if (argv.size() < 3 || argv.size() > 4) return kBadArguments;
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = instance;
  wc.lpszClassName = kClass;
  RegisterClassW(&wc);
  // The window the box has to disable when it is task-modal.
  rt::UniqueWindow window(CreateWindowW(kClass, kTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                        200, 100, nullptr, nullptr, instance, nullptr));
  if (!window) return kBadArguments;

  const rt::ArgValue args[] = {
      rt::TextArg(argv[2].c_str()),
      rt::IntArg(static_cast<int32_t>(std::strtoul(argv[1].c_str(), nullptr, 0))),
      argv.size() == 4 ? rt::TextArg(argv[3].c_str()) : rt::OmittedArg(),
  };
  const rt::ArgValue result = rt::CallCommand(rt::MessageBoxCommand, 3, args);
  window.reset();
  return result.type == rt::kTypeInteger ? rt::AsInt(result) : kNotAnInteger;
}
