// The extraction as the operation of the runtime's archive component (ZIP压缩).
#pragma once

#include <cstdint>

#include "runtime/compress/zip_component.h"

namespace extract {

// ExtractArchive, with the component's progress events as its listener.
int32_t ExtractForComponent(const char* archivePath, const char* destination,
                            const char* installedFolder, rt::ExtractProgress* progress);

}  // namespace extract
