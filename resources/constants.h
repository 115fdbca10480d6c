// The installer's fixed data: the payload archive and the texts of the install action. All of
// it is read-only data in the image; users take references and never copy or free it.
#pragma once

#include "runtime/core/arg_value.h"

namespace res {

// The payload archive as a byte-array value: its head (dimension count 1, byte count), then the
// archive's bytes (rt::ByteArrayBytes), where the loader mapped them: the image's RCDATA
// resource VELMORA_PAYLOAD_RESOURCE. Null (an empty byte array) if the image lacks it.
const rt::ByteArrayHead* PayloadArchive();

// The message that ends every install: 69 bytes of GBK and the terminating zero.
extern const char kClosingMessage[70];
// The file the payload archive is written to, unpacked from and then removed.
extern const char kTempArchivePath[];
// The folder the payload archive is unpacked into.
extern const char kExtractionRoot[];

}  // namespace res
