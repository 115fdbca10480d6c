// A program that imports shcore.dll, a KnownDLL of later Windows but not of Windows 7 SP1: the
// import check must refuse it.
#include <windows.h>

// From shellscalingapi.h, which the headers hide below Windows 8.1.
extern "C" HRESULT WINAPI GetProcessDpiAwareness(HANDLE process, int* awareness);

int main() {
  int awareness = 0;
  return GetProcessDpiAwareness(nullptr, &awareness) == S_OK ? 0 : 1;
}
