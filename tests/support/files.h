// The tests' own files and folders: fixtures made, read and listed through the ...W functions
// with every name converted from GBK through code page 936, so that they read the same on a
// system of any code page. Paths are GBK Windows paths.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/win32/handles.h"

namespace support {

bool WriteWholeFile(const std::string& path, const std::string& bytes);
std::optional<std::string> ReadWholeFile(const std::string& path);

bool Exists(const std::string& path);
DWORD Attributes(const std::string& path);  // INVALID_FILE_ATTRIBUTES when nothing is there
bool SetAttributes(const std::string& path, DWORD attributes);
bool CreateFolder(const std::string& path);
bool RemoveFolder(const std::string& path);
bool RemoveFile(const std::string& path);
bool MakeHardLink(const std::string& link, const std::string& target);

// Removes a file, or a folder and all it holds, whatever their attributes; true when nothing is
// left. A link is left where it is (under Wine deleting a link deletes its target): false.
bool RemoveTree(const std::string& path);

// A fresh, empty folder C:\xt\<name>\ for one test (its parents made as needed).
std::string TestFolder(const std::string& name);

// What `folder` holds directly: names, folders with a trailing backslash, sorted; with their
// find data for who needs the attributes, sizes or times.
struct FolderEntry {
  std::string name;
  WIN32_FIND_DATAW data;
  bool IsFolder() const { return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};
std::vector<FolderEntry> FolderEntries(const std::string& folder);
std::vector<std::string> Listing(const std::string& folder);

// Everything below `folder`, relative, folders with a trailing backslash, sorted.
std::vector<std::string> Tree(const std::string& folder);

struct Times {
  uint64_t creation, lastAccess, lastWrite;
};
std::optional<Times> FileTimesOf(const std::string& path);

// CreateFileW of a GBK path; an empty owner when the open fails (GetLastError tells why).
rt::UniqueHandle OpenFile(const std::string& path, DWORD access, DWORD share,
                                DWORD disposition);
// The file opened for reading and held with `share` for as long as the owner lives.
rt::UniqueHandle HoldOpen(const std::string& path, DWORD share);

}  // namespace support
