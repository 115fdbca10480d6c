// The runtime's file and message-box commands (rt::Command): argument values in, one result out.
#pragma once

#include <cstdint>

#include "runtime/core/arg_value.h"

namespace rt {

// Message-box style bits that the message-box command looks at.
inline constexpr uint32_t kSystemModalStyle = 0x1000;
inline constexpr uint32_t kTaskModalStyle = 0x2000;

// The title of a message box whose title argument is omitted.
inline constexpr char kDefaultMessageBoxTitle[] = "信息：";

// The style a box is shown with: task-modal unless it asks to be system-modal.
inline constexpr uint32_t MessageBoxStyle(uint32_t style) {
  return style | ((style & kSystemModalStyle) ? 0 : kTaskModalStyle);
}

// write-to-file(text name, byte array...): result truth value (rt::kTypeBool), 1 when every
// array was written and the file closed. An existing file at the name is removed first and a
// new one created, so a link planted at the name is replaced, never followed; one that cannot
// go at once (held open by anyone, even with delete sharing; read-only; a folder) gives 0 and
// stays as it was. The new file is for SYSTEM and Administrators only: the runtime's programs
// run elevated, and what they write must not be changed by others before they use it. Byte arrays
// with a non-positive count, null references and omitted arguments are skipped; an argument of
// another kind fails the call before anything is touched. Every failure gives 0; bytes already
// written stay.
void WriteToFileCommand(ArgValue* result, int argc, const ArgValue* args);

// delete-file(text name): result truth value, 1 when the file was removed. Like DeleteFileA,
// except that a file someone holds open, even with delete sharing, is not touched (DeleteFileA
// would mark it and it would go when they close it): 0, as for a read-only or missing file.
void DeleteFileCommand(ArgValue* result, int argc, const ArgValue* args);

// message-box(text, integer style, text title): shows MessageBoxA with no owner, with
// MessageBoxStyle(style); an omitted style is 0, an omitted title kDefaultMessageBoxTitle.
// Result integer: the button that closed the box (0 when no box could be shown).
void MessageBoxCommand(ArgValue* result, int argc, const ArgValue* args);

}  // namespace rt
