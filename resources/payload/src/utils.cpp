#include "resources/payload/src/utils.h"

#include <windows.h>

int vm_program_folder(wchar_t* out, int size) {
  DWORD n = GetModuleFileNameW(nullptr, out, static_cast<DWORD>(size));
  if (n == 0 || n >= static_cast<DWORD>(size)) return 0;
  const wchar_t* name = vm_file_name(out);
  int length = static_cast<int>(name - out);
  out[length] = L'\0';
  return length;
}

int vm_join_path(wchar_t* out, int size, const wchar_t* folder, const wchar_t* name) {
  int n = 0;
  for (const wchar_t* p = folder; *p != L'\0'; ++p) {
    if (n + 1 >= size) return -1;
    out[n++] = *p;
  }
  for (const wchar_t* p = name; *p != L'\0'; ++p) {
    if (n + 1 >= size) return -1;
    out[n++] = *p;
  }
  if (n >= size) return -1;
  out[n] = L'\0';
  return n;
}

const wchar_t* vm_file_name(const wchar_t* path) {
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p != L'\0'; ++p) {
    if (*p == L'\\' || *p == L'/') name = p + 1;
  }
  return name;
}

char* vm_read_file(const wchar_t* path, int* size) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  char* data = nullptr;
  LARGE_INTEGER length;
  if (GetFileSizeEx(file, &length) && length.QuadPart < 64 * 1024 * 1024) {
    DWORD n = static_cast<DWORD>(length.QuadPart);
    data = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, n + 1));
    DWORD got = 0;
    if (data != nullptr && ReadFile(file, data, n, &got, nullptr) && got == n) {
      data[n] = '\0';
      *size = static_cast<int>(n);
    } else if (data != nullptr) {
      HeapFree(GetProcessHeap(), 0, data);
      data = nullptr;
    }
  }
  CloseHandle(file);
  return data;
}

void vm_free_file(char* data) {
  if (data != nullptr) HeapFree(GetProcessHeap(), 0, data);
}

int vm_start_program(const wchar_t* path, const wchar_t* argument) {
  wchar_t command[2 * MAX_PATH + 8];
  int n = 0;
  constexpr int kLast = static_cast<int>(sizeof command / sizeof command[0]) - 1;
  auto put = [&](const wchar_t* text, bool quoted) {
    if (quoted && n < kLast) command[n++] = L'"';
    for (const wchar_t* p = text; *p != L'\0' && n < kLast; ++p) command[n++] = *p;
    if (quoted && n < kLast) command[n++] = L'"';
  };
  put(path, true);
  if (argument != nullptr) {
    put(L" ", false);
    put(argument, true);
  }
  command[n] = L'\0';
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(path, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return 0;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 1;
}
