#include "tests/support/files.h"

#include <algorithm>

#include "tests/support/gbk.h"

namespace support {

rt::UniqueHandle OpenFile(const std::string& path, DWORD access, DWORD share,
                                DWORD disposition) {
  return rt::UniqueHandle(rt::NullIfInvalid(CreateFileW(
      Wide(path).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr)));
}

rt::UniqueHandle HoldOpen(const std::string& path, DWORD share) {
  return OpenFile(path, GENERIC_READ, share, OPEN_EXISTING);
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  const rt::UniqueHandle file = OpenFile(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
  if (!file) return false;
  DWORD written = 0;
  return bytes.empty() || (WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                                     &written, nullptr) &&
                           written == bytes.size());
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  const rt::UniqueHandle file = OpenFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (!file) return std::nullopt;
  std::string out;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
    out.append(buffer, got);
  return out;
}

DWORD Attributes(const std::string& path) { return GetFileAttributesW(Wide(path).c_str()); }

bool Exists(const std::string& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

bool SetAttributes(const std::string& path, DWORD attributes) {
  return SetFileAttributesW(Wide(path).c_str(), attributes) != FALSE;
}

bool CreateFolder(const std::string& path) {
  return CreateDirectoryW(Wide(path).c_str(), nullptr) != FALSE;
}

bool RemoveFolder(const std::string& path) { return RemoveDirectoryW(Wide(path).c_str()) != FALSE; }

bool RemoveFile(const std::string& path) { return DeleteFileW(Wide(path).c_str()) != FALSE; }

bool MakeHardLink(const std::string& link, const std::string& target) {
  return CreateHardLinkW(Wide(link).c_str(), Wide(target).c_str(), nullptr) != FALSE;
}

std::vector<FolderEntry> FolderEntries(const std::string& folder) {
  const std::string prefix = !folder.empty() && folder.back() == '\\' ? folder : folder + "\\";
  std::vector<FolderEntry> entries;
  FolderEntry entry;
  const rt::UniqueFind find(
      rt::NullIfInvalid(FindFirstFileW(Wide(prefix + "*").c_str(), &entry.data)));
  if (!find) return entries;
  do {
    const std::wstring name = entry.data.cFileName;
    if (name == L"." || name == L"..") continue;
    entry.name = Gbk(name);
    entries.push_back(entry);
  } while (FindNextFileW(find.get(), &entry.data));
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const FolderEntry& e : FolderEntries(folder))
    names.push_back(e.name + (e.IsFolder() ? "\\" : ""));
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

void Walk(const std::string& root, const std::string& relative, std::vector<std::string>* out) {
  for (const FolderEntry& e : FolderEntries(root + relative)) {
    if (e.IsFolder()) {
      out->push_back(relative + e.name + "\\");
      Walk(root, relative + e.name + "\\", out);
    } else {
      out->push_back(relative + e.name);
    }
  }
}

}  // namespace

std::vector<std::string> Tree(const std::string& folder) {
  std::vector<std::string> out;
  Walk(!folder.empty() && folder.back() == '\\' ? folder : folder + "\\", "", &out);
  std::sort(out.begin(), out.end());
  return out;
}

bool RemoveTree(const std::string& path) {
  const DWORD attributes = Attributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
  SetAttributes(path, FILE_ATTRIBUTE_NORMAL);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return RemoveFile(path);
  const std::string folder = path.back() == '\\' ? path : path + "\\";
  bool ok = true;
  for (const FolderEntry& e : FolderEntries(folder)) ok = RemoveTree(folder + e.name) && ok;
  return RemoveFolder(folder) && ok;
}

std::string TestFolder(const std::string& name) {
  CreateFolder("C:\\xt");
  const std::string folder = "C:\\xt\\" + name + "\\";
  CreateFolder(folder);
  return folder;
}

std::optional<Times> FileTimesOf(const std::string& path) {
  const rt::UniqueHandle file =
      OpenFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  FILETIME c, a, w;
  if (!file || !GetFileTime(file.get(), &c, &a, &w)) return std::nullopt;
  const auto ticks = [](FILETIME t) {
    return static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
  };
  return Times{ticks(c), ticks(a), ticks(w)};
}

}  // namespace support
