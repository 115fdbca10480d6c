#include "runtime/core/commands.h"

#include "runtime/win32/files.h"
#include "runtime/win32/windowing.h"

namespace rt {
namespace {

// The text of argument `i`, or null when it is absent or of another kind.
const char* TextAt(int argc, const ArgValue* args, int i) {
  if (i >= argc || args[i].type != kTypeText) return nullptr;
  return AsText(args[i]);
}

// A file name the commands can act on: a text with at least one byte.
const char* FileNameArg(int argc, const ArgValue* args) {
  const char* name = TextAt(argc, args, 0);
  return name && name[0] != '\0' ? name : nullptr;
}

}  // namespace

void WriteToFileCommand(ArgValue* result, int argc, const ArgValue* args) {
  *result = BoolArg(false);
  const char* name = FileNameArg(argc, args);
  if (!name) return;
  for (int i = 1; i < argc; ++i) {
    if (args[i].type != kTypeByteArray && args[i].type != kTypeOmitted) return;
  }

  // The name may be a link someone else planted: remove it rather than open through it.
  const OsResult removed = RemoveFileNow(name);
  if (!removed.ok && !IsNotFound(removed.error)) return;  // read-only, in use, a folder
  File file;
  if (!File::CreateNew(name, 0, Protection::kAdministratorsOnly, &file).ok) return;

  bool ok = true;
  for (int i = 1; i < argc && ok; ++i) {
    if (args[i].type != kTypeByteArray) continue;
    const ByteArrayHead* array = AsByteArray(args[i]);
    if (!array || array->count <= 0) continue;
    ok = file.Write(ByteArrayBytes(array), static_cast<std::size_t>(array->count)).ok;
  }
  const bool closed = file.Close().ok;
  *result = BoolArg(ok && closed);
}

void DeleteFileCommand(ArgValue* result, int argc, const ArgValue* args) {
  *result = BoolArg(false);
  const char* name = FileNameArg(argc, args);
  if (!name) return;
  *result = BoolArg(RemoveFileNow(name).ok);
}

void MessageBoxCommand(ArgValue* result, int argc, const ArgValue* args) {
  const char* text = TextAt(argc, args, 0);
  const uint32_t style =
      argc > 1 && args[1].type == kTypeInteger ? static_cast<uint32_t>(AsInt(args[1])) : 0;
  const char* title = TextAt(argc, args, 2);
  const BoxResult box = ShowMessageBox(text ? text : "", title ? title : kDefaultMessageBoxTitle,
                                       MessageBoxStyle(style));
  *result = IntArg(box.button);
}

}  // namespace rt
