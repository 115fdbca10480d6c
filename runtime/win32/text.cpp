#include "runtime/win32/text.h"

#include <windows.h>

#include <climits>

namespace rt {
namespace {

std::optional<WideText> ToWide(std::string_view gbk, DWORD flags) {
  if (gbk.empty()) return WideText();
  if (gbk.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(gbk.size());
  const int n = MultiByteToWideChar(kGbkCodePage, flags, gbk.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::vector<wchar_t> units(static_cast<std::size_t>(n) + 1, L'\0');
  if (MultiByteToWideChar(kGbkCodePage, flags, gbk.data(), size, units.data(), n) != n) {
    return std::nullopt;
  }
  return WideText(std::move(units));
}

}  // namespace

std::optional<WideText> WideName(std::string_view gbk) {
  // A zero byte ends a name for every file function; one inside it cannot be passed on.
  if (gbk.find('\0') != std::string_view::npos) return std::nullopt;
  return ToWide(gbk, MB_ERR_INVALID_CHARS);
}

WideText WideDisplayText(std::string_view gbk) {
  std::optional<WideText> wide = ToWide(gbk, 0);
  return wide ? std::move(*wide) : WideText();
}

std::optional<std::string> GbkName(const wchar_t* text, std::size_t length) {
  if (length == 0) return std::string();
  if (length > INT_MAX / 2) return std::nullopt;
  const int size = static_cast<int>(length);
  BOOL usedDefault = FALSE;
  const int n = WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, text, size, nullptr, 0,
                                    nullptr, &usedDefault);
  if (n <= 0 || usedDefault) return std::nullopt;
  std::string gbk(static_cast<std::size_t>(n), '\0');
  if (WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, text, size, gbk.data(), n, nullptr,
                          &usedDefault) != n ||
      usedDefault) {
    return std::nullopt;
  }
  return gbk;
}

}  // namespace rt
