// File helpers of the extraction tests: real files under drive C of the test bench.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ziptest {

// A fresh, empty folder C:\xt\<name>\ for one test (its parents created as needed).
std::string TestFolder(const std::string& name);

bool WriteBytes(const std::string& path, const std::string& bytes);
std::optional<std::string> ReadBytes(const std::string& path);
bool Exists(const std::string& path);
DWORD Attributes(const std::string& path);

struct Times {
  uint64_t creation, lastAccess, lastWrite;
};
std::optional<Times> FileTimesOf(const std::string& path);

// The UTC file time of a local date and time, as a DOS date and time is read.
uint64_t LocalToUtc(int year, int month, int day, int hour, int minute, int second);
uint64_t UnixToFileTime(int64_t unixTime);

// Everything under `folder` (ending with a backslash), relative, folders with a trailing
// backslash, sorted.
std::vector<std::string> Tree(const std::string& folder);

// Unix path (VELMORA_SOURCE_DIR and the like) as a Windows path on drive Z.
std::string WindowsPath(const std::string& unixPath);

}  // namespace ziptest
