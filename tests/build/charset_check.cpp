// Compiled, never run: the build fails unless narrow literals are GBK bytes, as GCC makes them
// with -fexec-charset=GBK and tools/clang_charset.py makes them for Clang, while wide and UTF-8
// literals keep their own encodings. Comments and apostrophes must not confuse the rewriting:
// don't "安装" ' here.
#include <cstddef>

namespace {

/* "安装" in a comment stays a comment ' */
constexpr char kInstall[] = "安装";  // B0 B2 D7 B0
static_assert(sizeof kInstall == 5);
static_assert(kInstall[0] == '\xB0' && kInstall[1] == '\xB2');
static_assert(kInstall[2] == '\xD7' && kInstall[3] == '\xB0');

// A hex digit after a converted character stays a character of its own.
constexpr char kThenHexDigit[] = "安A1";
static_assert(sizeof kThenHexDigit == 5 && kThenHexDigit[2] == 'A' && kThenHexDigit[3] == '1');
// Escapes of the source stay as written.
constexpr char kEscapes[] = "\x41\t\"安\\";
static_assert(sizeof kEscapes == 7 && kEscapes[0] == 'A' && kEscapes[2] == '"' &&
              kEscapes[5] == '\\');

// Full-width comma, A3 AC, inside a macro definition.
#define VELMORA_COMMA "，"
static_assert(sizeof(VELMORA_COMMA) == 3 && VELMORA_COMMA[0] == '\xA3' &&
              VELMORA_COMMA[1] == '\xAC');
#undef VELMORA_COMMA

// Digit separators are not character literals.
static_assert(1'000'000 == 1000000);

// UTF-8 and wide literals are not converted.
static_assert(sizeof(u8"安装") == 7);
static_assert(sizeof(L"安装") == 3 * sizeof(wchar_t) && L"安装"[0] == 0x5B89);

}  // namespace
