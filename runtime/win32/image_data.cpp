#include "runtime/win32/image_data.h"

#include <windows.h>

namespace rt {

// LoadResource gives the address of the data in the mapped image and LockResource returns it
// as it is: nothing is allocated or copied, so there is nothing to free (FreeResource is
// obsolete for 32-bit Windows; Microsoft Learn, "LoadResource function", Remarks).
ImageData FindImageData(uint16_t id) {
  HRSRC info = FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (!info) return {};
  HGLOBAL data = LoadResource(nullptr, info);
  const void* bytes = data ? LockResource(data) : nullptr;
  if (!bytes) return {};
  return {static_cast<const uint8_t*>(bytes), static_cast<uint32_t>(SizeofResource(nullptr, info))};
}

}  // namespace rt
