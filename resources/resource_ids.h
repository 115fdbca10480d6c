// The numbers of the RCDATA resources that carry the installer's data. Read by the resource
// compilers (GNU windres, llvm-rc, Microsoft rc) as well as by C++: preprocessor lines only.
#ifndef VELMORA_RESOURCES_RESOURCE_IDS_H
#define VELMORA_RESOURCES_RESOURCE_IDS_H

// The payload archive as a byte-array value: the 8-byte head, then the archive's bytes.
#define VELMORA_PAYLOAD_RESOURCE 1
// The installer window's background picture, a JPEG.
#define VELMORA_PICTURE_RESOURCE 2

#endif
