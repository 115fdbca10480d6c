// Data that the running executable carries as RCDATA resources, read where the loader mapped
// the image: read-only, never copied, valid for the whole run.
#pragma once

#include <cstdint>

namespace rt {

struct ImageData {
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
};

// The RCDATA resource numbered `id` of the running executable; empty when it has none.
ImageData FindImageData(uint16_t id);

}  // namespace rt
