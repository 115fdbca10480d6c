#pragma once

#include "resources/resource_ids.h"
#include "runtime/win32/image_data.h"

// The installer window's background picture: a baseline JPEG of 2480 x 1854, the RCDATA resource
// VELMORA_PICTURE_RESOURCE of a program that links velmora_picture, read where the image lies.
namespace res {
inline rt::ImageData BackgroundPicture() { return rt::FindImageData(VELMORA_PICTURE_RESOURCE); }
}  // namespace res
