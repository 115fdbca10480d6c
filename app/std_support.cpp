// What the standard library does when the program goes wrong, kept to what this program needs.
// Linked as an object of the program, so these definitions come before libstdc++'s own: its
// verbose terminate handler, which links the demangler and MinGW's printf, and its throw helpers
// for logic errors, whose exception classes link copy-on-write strings, stay out.
#include <cstdlib>
#include <new>

// An uncaught exception ends the program quietly: there is no console to print its type to.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace std {

// The program catches no logic error, so an uncaught throw of one would end it: end it at once.
void __throw_logic_error(const char*) { std::abort(); }
void __throw_length_error(const char*) { std::abort(); }
void __throw_out_of_range(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }

// Allocation failures stay exceptions: the extraction catches std::bad_alloc.
void __throw_bad_alloc() { throw std::bad_alloc(); }
void __throw_bad_array_new_length() { throw std::bad_array_new_length(); }

}  // namespace std
