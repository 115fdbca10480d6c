// The test builds' own resource: bytes that are not a JPEG, for the picture that cannot be
// decoded. Read by the resource compiler as well as by C++: preprocessor lines only.
#ifndef VELMORA_TESTS_WINDOW_VARIANT_RESOURCES_H
#define VELMORA_TESTS_WINDOW_VARIANT_RESOURCES_H

#define VARIANT_NOT_A_JPEG_RESOURCE 90

#endif
