/*
 * Wraps the ANSI Win32 file calls so that tests can create, read, inspect and list real files.
 * Functions that open a file close its handle themselves, and no state is kept between calls. A
 * file that cannot be opened comes back as false or nullopt, not as a test failure, so the caller
 * has to check. FileTimesOf, LocalToUtc and UnixToFileTime share one unit, 100-nanosecond ticks
 * since 1601, so their values compare directly.
 */
#include "tests/extract/test_files.h"

#include <algorithm>

namespace ziptest {

std::string TestFolder(const std::string& name) {
  // CreateDirectoryA makes one level at a time, so the parent comes first; when it already exists
  // the call fails harmlessly.
  CreateDirectoryA("C:\\xt", nullptr);
  const std::string folder = "C:\\xt\\" + name + "\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  CloseHandle(h);
  return ok;
}

std::optional<std::string> ReadBytes(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string out;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
  CloseHandle(h);
  return out;
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }

std::optional<Times> FileTimesOf(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  FILETIME c, a, w;
  const BOOL ok = GetFileTime(h, &c, &a, &w);
  CloseHandle(h);
  if (!ok) return std::nullopt;
  const auto ticks = [](FILETIME t) {
    // The cast comes first because a 32-bit DWORD cannot be shifted by 32.
    return static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
  };
  return Times{ticks(c), ticks(a), ticks(w)};
}

uint64_t LocalToUtc(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME st{};
  st.wYear = year;
  st.wMonth = month;
  st.wDay = day;
  st.wHour = hour;
  st.wMinute = minute;
  st.wSecond = second;
  FILETIME local, utc;
  SystemTimeToFileTime(&st, &local);
  LocalFileTimeToFileTime(&local, &utc);
  return static_cast<uint64_t>(utc.dwHighDateTime) << 32 | utc.dwLowDateTime;
}

uint64_t UnixToFileTime(int64_t unixTime) {
  // The offset is the seconds from 1601 to 1970, added while still signed, so earlier times work
  // too: -1 gives 116444735990000000.
  return static_cast<uint64_t>(unixTime + 11644473600ll) * 10000000ull;
}

namespace {

void Walk(const std::string& root, const std::string& relative, std::vector<std::string>* out) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((root + relative + "*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = fd.cFileName;
    // Following "." or ".." would recurse without end; continue still runs the FindNextFileA in
    // the loop condition.
    if (name == "." || name == "..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      out->push_back(relative + name + "\\");
      Walk(root, relative + name + "\\", out);
    } else {
      out->push_back(relative + name);
    }
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

}  // namespace

std::vector<std::string> Tree(const std::string& folder) {
  std::vector<std::string> out;
  Walk(folder, "", &out);
  // Byte order puts "a.txt" before "a\" and a folder before its own content.
  std::sort(out.begin(), out.end());
  return out;
}

std::string WindowsPath(const std::string& unixPath) {
  std::string out = "Z:" + unixPath;
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

}  // namespace ziptest
