#include "resources/constants.h"

#include "resources/resource_ids.h"
#include "runtime/win32/image_data.h"

namespace res {

// The literals are GBK bytes in the image (-fexec-charset=GBK); the full-width commas are A3 AC.
#define VELMORA_CLOSING_MESSAGE \
  "默认安装目录为C盘，安装后请勿随意修改文件，否则会导致程序无法正常运行"
static_assert(sizeof(VELMORA_CLOSING_MESSAGE) == 69 + 1, "the closing message is 69 bytes of GBK");

extern const char kClosingMessage[70] = VELMORA_CLOSING_MESSAGE;
extern const char kTempArchivePath[] = "C:\\Velmora.zip";
extern const char kExtractionRoot[] = "C:\\";

#undef VELMORA_CLOSING_MESSAGE

const rt::ByteArrayHead* PayloadArchive() {
  const rt::ImageData record = rt::FindImageData(VELMORA_PAYLOAD_RESOURCE);
  if (record.size < sizeof(rt::ByteArrayHead)) return nullptr;
  return reinterpret_cast<const rt::ByteArrayHead*>(record.bytes);
}

}  // namespace res
