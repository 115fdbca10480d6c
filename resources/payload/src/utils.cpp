#include "resources/payload/src/utils.h"

#include <windows.h>

int vm_program_folder(char* out, int size) {
  DWORD n = GetModuleFileNameA(nullptr, out, static_cast<DWORD>(size));
  if (n == 0 || n >= static_cast<DWORD>(size)) return 0;
  const char* name = vm_file_name(out);
  int length = static_cast<int>(name - out);
  out[length] = '\0';
  return length;
}

int vm_join_path(char* out, int size, const char* folder, const char* name) {
  int n = 0;
  for (const char* p = folder; *p != '\0'; ++p) {
    if (n + 1 >= size) return -1;
    out[n++] = *p;
  }
  for (const char* p = name; *p != '\0'; ++p) {
    if (n + 1 >= size) return -1;
    out[n++] = *p;
  }
  if (n >= size) return -1;
  out[n] = '\0';
  return n;
}

const char* vm_file_name(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1] != '\0') {
      ++p;  // a trail byte may equal '\' in GBK
    } else if (*p == '\\' || *p == '/') {
      name = p + 1;
    }
  }
  return name;
}

char* vm_read_file(const char* path, int* size) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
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

int vm_start_program(const char* path, const char* argument) {
  char command[2 * MAX_PATH + 8];
  int n = 0;
  auto put = [&](const char* text, bool quoted) {
    if (quoted && n < static_cast<int>(sizeof command) - 1) command[n++] = '"';
    for (const char* p = text; *p != '\0' && n < static_cast<int>(sizeof command) - 1; ++p)
      command[n++] = *p;
    if (quoted && n < static_cast<int>(sizeof command) - 1) command[n++] = '"';
  };
  put(path, true);
  if (argument != nullptr) {
    put(" ", false);
    put(argument, true);
  }
  command[n] = '\0';
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(path, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return 0;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 1;
}
