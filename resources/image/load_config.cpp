// The image's load configuration, for the MinGW-w64 toolchains: their runtime brings none, and
// both GNU ld and lld point the load-configuration directory at _load_config_used. (With MSVC the
// C runtime's structure carries the linker's /DEPENDENTLOADFLAG:0x800 instead.)
//
// DependentLoadFlags = LOAD_LIBRARY_SEARCH_SYSTEM32 (0x800): the DLLs the image imports are looked
// for in %windows%\system32 only, never in the folder the installer was started from, where a
// planted DLL of the same name may wait. Microsoft: the flags are "the default load flags used
// when the operating system resolves the statically linked imports of a module", with the values
// of LoadLibraryEx's LOAD_LIBRARY_SEARCH_* flags, honoured from Windows 10 1607 on
// (https://learn.microsoft.com/en-us/cpp/build/reference/dependentloadflag,
// https://learn.microsoft.com/en-us/windows/win32/api/libloaderapi/nf-libloaderapi-loadlibraryexa,
// https://learn.microsoft.com/en-us/windows/win32/dlls/dynamic-link-library-security).
#include <cstddef>
#include <cstdint>

namespace {

// IMAGE_LOAD_CONFIG_DIRECTORY32 as far as the 32-bit SEH fields, in the current SDK's layout:
// the MinGW-w64 headers still call DependentLoadFlags "Reserved1".
struct LoadConfig32 {
  uint32_t Size;
  uint32_t TimeDateStamp;
  uint16_t MajorVersion;
  uint16_t MinorVersion;
  uint32_t GlobalFlagsClear;
  uint32_t GlobalFlagsSet;
  uint32_t CriticalSectionDefaultTimeout;
  uint32_t DeCommitFreeBlockThreshold;
  uint32_t DeCommitTotalFreeThreshold;
  uint32_t LockPrefixTable;
  uint32_t MaximumAllocationSize;
  uint32_t VirtualMemoryThreshold;
  uint32_t ProcessHeapFlags;
  uint32_t ProcessAffinityMask;
  uint16_t CSDVersion;
  uint16_t DependentLoadFlags;
  uint32_t EditList;
  uint32_t SecurityCookie;
  uint32_t SEHandlerTable;  // none: the image registers no SafeSEH table, as with /SAFESEH:NO
  uint32_t SEHandlerCount;
};
static_assert(offsetof(LoadConfig32, DependentLoadFlags) == 54);
static_assert(sizeof(LoadConfig32) == 72);

constexpr uint16_t kLoadLibrarySearchSystem32 = 0x0800;  // LOAD_LIBRARY_SEARCH_SYSTEM32

}  // namespace

extern "C" const LoadConfig32 _load_config_used = {
    sizeof(LoadConfig32),       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    kLoadLibrarySearchSystem32, 0, 0, 0, 0};
