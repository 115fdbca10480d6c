// What the standard library does when the program goes wrong, kept to what this program needs.
// Linked as an object of the program, so these definitions come before libstdc++'s own: its
// verbose terminate handler, which links the demangler and MinGW's printf, its throw helpers,
// whose exception classes link copy-on-write strings and the unwinder, and its throwing
// operator new stay out. The program is built without exceptions: nothing is thrown.
#include <cstdlib>
#include <new>

#include "runtime/core/startup.h"

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace std {

// The program catches nothing, so a logic error would end it: end it at once.
void __throw_logic_error(const char*) { std::abort(); }
void __throw_length_error(const char*) { std::abort(); }
void __throw_out_of_range(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }

// A request beyond what the allocator can count is out of memory as well.
void __throw_bad_alloc() { rt::OutOfMemory(); }
void __throw_bad_array_new_length() { rt::OutOfMemory(); }

}  // namespace std

// Allocation never fails to the caller: out of memory ends the program with the fatal-error
// report. The unpacking then stops where it is, and the next run completes the install, as it
// does after any end of the process.
void* operator new(std::size_t size) {
  if (void* block = std::malloc(size ? size : 1)) return block;
  rt::OutOfMemory();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
// The nothrow forms answer nullptr, for the callers that handle it themselves.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size ? size : 1);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
