// GBK texts of the tests to UTF-16 for the ...W functions and back, always through code page 936,
// whatever the system's code page is, so that a check reads the same on every system.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace support {

// Empty when `gbk` holds a byte sequence that code page 936 does not define.
std::optional<std::wstring> WideFromGbk(const std::string& gbk);
// Empty when `wide` holds a character that GBK has not (no best-fit look-alike is taken).
std::optional<std::string> GbkFromWide(const std::wstring& wide);

// For the tests' own fixtures and names read back from Windows: an invalid GBK name becomes an
// empty one (which no ...W call accepts as a file name); a character outside GBK is written as
// <U+XXXX>, so that a listing still shows what is there.
std::wstring Wide(const std::string& gbk);
std::string Gbk(const std::wstring& wide);

// This program's command line split as the C runtime splits it (argv[0] first), in GBK: read
// as UTF-16, so that a GBK argument another program passed arrives whatever the code page.
std::vector<std::string> Arguments();

}  // namespace support
