#include "resources/payload/src/strings.h"

namespace {

bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

int Fail(wchar_t* out, int size) {
  if (size > 0) out[0] = L'\0';
  return -1;
}

}  // namespace

int vm_gbk_length(const char* text) {
  int n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++n) {
    // A lead byte at the very end (a cut text) counts as one character.
    p += IsLeadByte(*p) && p[1] != 0 ? 2 : 1;
  }
  return n;
}

int vm_copy_text(wchar_t* out, int size, const wchar_t* text) {
  int n = 0;
  while (text[n] != L'\0') ++n;
  if (n >= size) return Fail(out, size);
  for (int i = 0; i <= n; ++i) out[i] = text[i];
  return n;
}

int vm_format_int(wchar_t* out, int size, int value) {
  wchar_t digits[12];
  int n = 0;
  // Work in unsigned so that the most negative value has a magnitude too.
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[n++] = static_cast<wchar_t>(L'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[n++] = L'-';
  if (n >= size) return Fail(out, size);
  for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  out[n] = L'\0';
  return n;
}

int vm_format_colour(wchar_t* out, int size, unsigned colour) {
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  if (size < 8) return Fail(out, size);
  out[0] = L'#';
  const unsigned channels[3] = {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF};
  for (int i = 0; i < 3; ++i) {
    out[1 + 2 * i] = kHex[channels[i] >> 4];
    out[2 + 2 * i] = kHex[channels[i] & 0xF];
  }
  out[7] = L'\0';
  return 7;
}
