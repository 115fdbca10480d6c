// The component types of the core support library: their type codes and event numbers.
#pragma once

#include <cstdint>

namespace rt {

inline constexpr uint32_t kCoreLibrary = 1;

// A type code: library number in the high 16 bits, type number in the low 16 bits.
inline constexpr uint32_t LibraryOf(uint32_t typeCode) { return typeCode >> 16; }

inline constexpr uint32_t kWindowTypeCode = 0x00010001;  // 窗口
inline constexpr uint32_t kButtonTypeCode = 0x0001000B;  // 按钮

inline constexpr int kWindowEventCloseRequest = 1;
inline constexpr int kButtonEventClick = 0;

// Bit n set: the type raises event n.
inline constexpr uint32_t EventBit(int event) { return 1u << event; }

}  // namespace rt
