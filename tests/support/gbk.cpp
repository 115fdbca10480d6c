#include "tests/support/gbk.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>

#include "runtime/win32/handles.h"

namespace support {

namespace {

constexpr UINT kGbk = 936;

struct LocalFreeCall {
  void operator()(HLOCAL h) const { LocalFree(h); }
};
using UniqueLocal = rt::UniqueHandleOf<HLOCAL, LocalFreeCall>;

}  // namespace

std::optional<std::wstring> WideFromGbk(const std::string& gbk) {
  if (gbk.empty()) return std::wstring();
  const int size = static_cast<int>(gbk.size());
  const int length = MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, gbk.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, gbk.data(), size, wide.data(), length);
  return wide;
}

std::optional<std::string> GbkFromWide(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  BOOL defaulted = FALSE;
  const int length = WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0,
                                         nullptr, &defaulted);
  if (length <= 0 || defaulted) return std::nullopt;
  std::string gbk(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide.data(), size, gbk.data(), length, nullptr,
                      nullptr);
  return gbk;
}

std::wstring Wide(const std::string& gbk) { return WideFromGbk(gbk).value_or(std::wstring()); }

std::string Gbk(const std::wstring& wide) {
  if (std::optional<std::string> gbk = GbkFromWide(wide)) return *gbk;
  std::string out;
  for (wchar_t c : wide) {
    if (std::optional<std::string> one = GbkFromWide(std::wstring(1, c))) {
      out += *one;
    } else {
      char escaped[12];
      std::snprintf(escaped, sizeof escaped, "<U+%04X>", static_cast<unsigned>(c));
      out += escaped;
    }
  }
  return out;
}

std::vector<std::string> Arguments() {
  int count = 0;
  LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
  const UniqueLocal owner(split);
  std::vector<std::string> arguments;
  for (int i = 0; split != nullptr && i < count; ++i) arguments.push_back(Gbk(split[i]));
  return arguments;
}

}  // namespace support
