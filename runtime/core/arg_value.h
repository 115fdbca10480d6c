// The runtime's argument value: one argument or result of a runtime operation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rt {

// Type tags. Component references carry their component type's code as the tag.
inline constexpr uint32_t kTypeOmitted = 0;
inline constexpr uint32_t kTypeBool = 0x80000002;  // truth value: 0 false, 1 true
inline constexpr uint32_t kTypeText = 0x80000004;
inline constexpr uint32_t kTypeByteArray = 0x80000005;
inline constexpr uint32_t kTypeInteger = 0x80000301;

#pragma pack(push, 4)
// 12 bytes: the value (or a reference in its low half), then the type tag.
struct ArgValue {
  uint64_t value;
  uint32_t type;
};
#pragma pack(pop)
static_assert(sizeof(ArgValue) == 12);
static_assert(offsetof(ArgValue, value) == 0);
static_assert(offsetof(ArgValue, type) == 8);
static_assert(sizeof(void*) == 4, "references live in the low 32 bits of the value");

// The head of a byte-array value; the bytes follow it directly. An empty byte array is a
// null reference, never a head with a count of 0.
struct ByteArrayHead {
  int32_t dimensions;  // 1
  int32_t count;       // signed: a byte array stays below 2 GiB
};
static_assert(sizeof(ByteArrayHead) == 8);

inline const uint8_t* ByteArrayBytes(const ByteArrayHead* a) {
  return reinterpret_cast<const uint8_t*>(a + 1);
}

inline ArgValue TextArg(const char* text) { return {reinterpret_cast<uintptr_t>(text), kTypeText}; }
inline ArgValue ByteArrayArg(const ByteArrayHead* array) {
  return {reinterpret_cast<uintptr_t>(array), kTypeByteArray};
}
inline ArgValue IntArg(int32_t v) { return {static_cast<uint32_t>(v), kTypeInteger}; }
inline ArgValue BoolArg(bool v) { return {v ? 1u : 0u, kTypeBool}; }
inline ArgValue OmittedArg() { return {0, kTypeOmitted}; }
// (window identifier, component identifier), tagged with the component's type code.
inline ArgValue ComponentArg(uint32_t typeCode, uint32_t windowId, uint32_t componentId) {
  return {static_cast<uint64_t>(componentId) << 32 | windowId, typeCode};
}

inline const char* AsText(const ArgValue& a) {
  return reinterpret_cast<const char*>(static_cast<uintptr_t>(a.value & 0xFFFFFFFFu));
}
inline const ByteArrayHead* AsByteArray(const ArgValue& a) {
  return reinterpret_cast<const ByteArrayHead*>(static_cast<uintptr_t>(a.value & 0xFFFFFFFFu));
}
inline int32_t AsInt(const ArgValue& a) { return static_cast<int32_t>(a.value & 0xFFFFFFFFu); }
inline uint32_t RefWindow(const ArgValue& a) { return static_cast<uint32_t>(a.value); }
inline uint32_t RefComponent(const ArgValue& a) { return static_cast<uint32_t>(a.value >> 32); }

// A runtime command: argc argument values in, one result value out. The caller clears the
// result to zeros before each call (CallCommand).
using Command = void (*)(ArgValue* result, int argc, const ArgValue* args);

inline ArgValue CallCommand(Command command, int argc, const ArgValue* args) {
  ArgValue result{0, kTypeOmitted};
  command(&result, argc, args);
  return result;
}

}  // namespace rt
