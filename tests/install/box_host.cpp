// Shows one box through the runtime's message-box command, with the arguments of its command line,
// beside a top-level window of its own thread: box_host STYLE TEXT [TITLE] (no TITLE: omitted).
// The exit code is the command's integer result, or kNotAnInteger.
#include <windows.h>

#include <cstdlib>

#include "runtime/core/commands.h"

namespace {

constexpr char kClass[] = "VelmoraBoxHost";
constexpr char kTitle[] = "box host";
constexpr int kNotAnInteger = 0xFFFF;
constexpr int kBadArguments = 0xFFFE;

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (__argc < 3 || __argc > 4) return kBadArguments;
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = instance;
  wc.lpszClassName = kClass;
  RegisterClassA(&wc);
  // The window the box has to disable when it is task-modal.
  HWND window = CreateWindowA(kClass, kTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100,
                              nullptr, nullptr, instance, nullptr);
  if (!window) return kBadArguments;

  const rt::ArgValue args[] = {
      rt::TextArg(__argv[2]),
      rt::IntArg(static_cast<int32_t>(std::strtoul(__argv[1], nullptr, 0))),
      __argc == 4 ? rt::TextArg(__argv[3]) : rt::OmittedArg(),
  };
  const rt::ArgValue result = rt::CallCommand(rt::MessageBoxCommand, 3, args);
  DestroyWindow(window);
  return result.type == rt::kTypeInteger ? rt::AsInt(result) : kNotAnInteger;
}
