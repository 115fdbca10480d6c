// Included first in every source of the installer's own code (CMakeLists.txt). std::string's
// members are instantiated where they are used, instead of being taken from libstdc++'s explicit
// instantiation, which links all of them with their unwind tables (33 KB). This is libstdc++'s
// own switch for it: -1 "disallows extern templates only in basic_string" (bits/c++config.h).
#pragma once

#include <bits/c++config.h>

#undef _GLIBCXX_EXTERN_TEMPLATE
#define _GLIBCXX_EXTERN_TEMPLATE -1
