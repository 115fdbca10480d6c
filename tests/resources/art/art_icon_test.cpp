// The program icon and the manifest, read back from the built installer's resources.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/resources/art/art_test.h"

namespace {

// MAKELANGID of the two neutral parts is 0, the same value the picture test passes as a plain 0.
constexpr WORD kNeutral = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
constexpr int kIconSize = 128;
constexpr int kImageId = 3;
// The header, colour rows and mask rows with nothing between them: 40 + 65536 + 2048 = 67624.
constexpr DWORD kImageBytes = 67624;
// 128 x 128 pixels of 4 bytes each.
constexpr DWORD kColourBytes = 65536;
// One bit per pixel gives 128 / 8 = 16 bytes a row. That is already a multiple of 4, so rows need
// no padding, and 128 rows take 2048 bytes.
constexpr DWORD kMaskBytes = 2048;
constexpr int kCornerRadius = 32;  // every pixel that is not fully opaque lies in a corner square

// Copies the value out instead of casting the pointer, because packed resource fields need not be
// aligned: the group's DWORD sits at offset 14. There is no bounds check, so the caller must
// assert the size first.
template <typename T>
T Read(const std::vector<uint8_t>& bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// The module is loaded while the fixture is constructed, before SetUp runs. A failed assertion in
// SetUp keeps the test body from running, so the tests use module_ without checking it again.
class ArtIcon : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(module_) << SetupExePath() << " error " << GetLastError(); }
  rt::UniqueModule module_ = LoadSetupAsData();
};

// Whole vectors are compared, so a second group, or the same one in a second language, fails as
// surely as a missing one.
TEST_F(ArtIcon, DefaultIconIsTheOnlyGroupAndLanguageNeutral) {
  EXPECT_EQ(ResourceNames(module_.get(), RT_GROUP_ICON), std::vector<std::string>{"DEFAULT_ICON"});
  EXPECT_EQ(ResourceLanguages(module_.get(), RT_GROUP_ICON, "DEFAULT_ICON"),
            std::vector<WORD>{kNeutral});
  // The group and the image it names are separate resources, each with its own language, so the
  // image is checked on its own.
  EXPECT_EQ(ResourceLanguages(module_.get(), RT_ICON, MAKEINTRESOURCEA(kImageId)),
            std::vector<WORD>{kNeutral});
}

TEST_F(ArtIcon, GroupHasOne128PixelEntryNamingImage3) {
  const auto group = ResourceBytes(module_.get(), RT_GROUP_ICON, "DEFAULT_ICON", kNeutral);
  // A 6-byte header and one packed 14-byte entry. This must be an assertion, as the reads below
  // index up to byte 19 unchecked.
  ASSERT_EQ(group.size(), 20u);
  EXPECT_EQ(Read<WORD>(group, 0), 0);  // reserved
  EXPECT_EQ(Read<WORD>(group, 2), 1);  // icon, not cursor
  EXPECT_EQ(Read<WORD>(group, 4), 1);  // one image
  // Width and height are single bytes in the entry; 128 fits as it is.
  EXPECT_EQ(group[6], kIconSize);
  EXPECT_EQ(group[7], kIconSize);
  EXPECT_EQ(group[8], 0);                // colour count
  EXPECT_EQ(group[9], 0);                // reserved
  EXPECT_EQ(Read<WORD>(group, 10), 1);   // planes
  EXPECT_EQ(Read<WORD>(group, 12), 32);  // bits per pixel
  // Must agree with the real size of the RT_ICON resource, which the image test compares with the
  // same constant.
  EXPECT_EQ(Read<DWORD>(group, 14), kImageBytes);
  // In a resource the entry ends in the number of an RT_ICON resource, not in a file offset. This
  // number is the only link from the group to its image.
  EXPECT_EQ(Read<WORD>(group, 18), kImageId);
}

TEST_F(ArtIcon, ImageIsA32BitDibWithMaskAndRoundedTransparentCorners) {
  const auto image = ResourceBytes(module_.get(), RT_ICON, MAKEINTRESOURCEA(kImageId), kNeutral);
  // The header copy and all the pixel and mask indexing below rely on this exact size.
  ASSERT_EQ(image.size(), kImageBytes);
  BITMAPINFOHEADER header;
  std::memcpy(&header, image.data(), sizeof header);
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biWidth, kIconSize);
  // An icon's DIB counts the colour rows and the mask rows together, so the height is 256 for a
  // picture 128 pixels high.
  EXPECT_EQ(header.biHeight, 2 * kIconSize);
  EXPECT_EQ(header.biPlanes, 1);
  EXPECT_EQ(header.biBitCount, 32);
  EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
  // Counts the colour rows alone; the mask's 2048 bytes are left out.
  EXPECT_EQ(header.biSizeImage, kColourBytes);
  EXPECT_EQ(header.biXPelsPerMeter, 0);
  EXPECT_EQ(header.biYPelsPerMeter, 0);
  EXPECT_EQ(header.biClrUsed, 0u);
  EXPECT_EQ(header.biClrImportant, 0u);
  ASSERT_EQ(sizeof header + kColourBytes + kMaskBytes, image.size());

  int opaque = 0, transparent = 0, partial = 0, outsideCorners = 0, maskMismatch = 0;
  for (int row = 0; row < kIconSize; ++row) {  // bottom-up: row 0 is the bottom line
    for (int x = 0; x < kIconSize; ++x) {
      // Alpha is the last of a pixel's four bytes. For row 1, x 2 the offset is 40 + (128 + 2) * 4
      // + 3 = 563.
      const uint8_t alpha = image[sizeof header + (row * kIconSize + x) * 4 + 3];
      // The mask follows the colour rows in the same row order, with the leftmost pixel in the
      // highest bit. For x = 10 this tests byte 1 of the row with 0x80 >> 2 = 0x20.
      const bool maskBit =
          image[sizeof header + kColourBytes + row * 16 + x / 8] & (0x80 >> (x % 8));
      if (maskBit != (alpha == 0)) ++maskMismatch;
      if (alpha == 255) {
        ++opaque;
        // Opaque pixels may lie anywhere, so they skip the corner test below.
        continue;
      }
      alpha == 0 ? ++transparent : ++partial;
      // With a radius of 32 a corner covers columns 0 to 31 or 96 to 127, and the same ranges of
      // rows. Both conditions must hold; one alone would accept a whole edge strip.
      const bool inCorner = (x < kCornerRadius || x >= kIconSize - kCornerRadius) &&
                            (row < kCornerRadius || row >= kIconSize - kCornerRadius);
      if (!inCorner) ++outsideCorners;
    }
  }
  EXPECT_EQ(maskMismatch, 0) << "the AND mask is set exactly where alpha is 0";
  EXPECT_EQ(outsideCorners, 0) << "the square is opaque but for its rounded corners";
  EXPECT_GT(transparent, 0);
  EXPECT_GT(partial, 0) << "the corners are anti-aliased";
  EXPECT_EQ(opaque + transparent + partial, kIconSize * kIconSize);
  // Four cut-off corners of the same shape: the counts split evenly.
  EXPECT_EQ(transparent % 4, 0);
  // Only the totals are tested, so this is a necessary sign of four equal corners and does not
  // compare their shapes.
  EXPECT_EQ(partial % 4, 0);
  // The counts go into the test report for information; no exact number is expected here.
  RecordProperty("opaque", opaque);
  RecordProperty("transparent", transparent);
  RecordProperty("partial", partial);
}

// A small icon drawn on magenta keeps magenta in its corners and shows the slate and coral inside.
TEST_F(ArtIcon, LoadsScaledTo32And16WithTransparentCorners) {
  for (int size : {32, 16}) {
    SCOPED_TRACE(size);
    // The group holds only the 128-pixel image, so both sizes are scaled from it. Without
    // LR_SHARED the icon belongs to the caller, hence the owning wrapper.
    const rt::UniqueIcon icon(
        static_cast<HICON>(LoadImageW(module_.get(), L"DEFAULT_ICON", IMAGE_ICON, size, size, 0)));
    ASSERT_TRUE(icon) << "error " << GetLastError();

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size;
    // The negative height puts the top line first in memory, so pixel (x, y) is at y * size + x
    // without flipping.
    info.bmiHeader.biHeight = -size;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The pixel memory returned in bits belongs to the bitmap and is valid only while the bitmap
    // exists.
    const rt::UniqueBitmap bitmap(
        CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    ASSERT_TRUE(bitmap);
    const rt::UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    ASSERT_TRUE(dc);
    auto* pixels = static_cast<uint32_t*>(bits);
    constexpr uint32_t kMagenta = 0x00FF00FF;
    // The background must be in place before drawing, as the test looks for pixels that the icon
    // leaves untouched.
    for (int i = 0; i < size * size; ++i) pixels[i] = kMagenta;
    BOOL drawn = FALSE;
    {
      // The bitmap is selected for this block only, and the result is kept in drawn so that it can
      // be asserted afterwards.
      const rt::ScopedSelect selected(dc.get(), bitmap.get());
      drawn = DrawIconEx(dc.get(), 0, 0, icon.get(), size, size, 0, nullptr, DI_NORMAL);
      // GDI may batch its calls. The flush completes the drawing before the test reads the pixel
      // memory directly.
      GdiFlush();
    }
    ASSERT_TRUE(drawn);

    // Drops the top byte, which is not part of the colour and which drawing may change.
    auto at = [&](int x, int y) { return pixels[y * size + x] & 0xFFFFFF; };
    for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}}) {
      EXPECT_EQ(at(x, y), kMagenta) << "corner " << x << "," << y;
    }
    // The sample points follow the size: (16, 8) at 32 pixels and (8, 4) at 16.
    const uint32_t centre = at(size / 2, size / 2 - size / 4);  // plain coral, above the V
    EXPECT_GT((centre >> 16) & 0xFF, 0xC0u);                    // red
    EXPECT_LT((centre >> 8) & 0xFF, 0xA0u);                     // green
    // This is (2, 16) at 32 pixels and (1, 8) at 16. The bounds are loose because scaling blends
    // neighbouring colours.
    const uint32_t field = at(size / 12, size / 2);  // the slate square, left of the disc
    EXPECT_LT((field >> 16) & 0xFF, 0x60u);
    EXPECT_GT(field & 0xFF, (field >> 16) & 0xFF) << "blue over red";
  }
}

TEST_F(ArtIcon, ManifestAsksForAdministratorAndNoVisualStyles) {
  HRSRC found = FindResourceA(module_.get(), MAKEINTRESOURCEA(1), RT_MANIFEST);
  ASSERT_NE(found, nullptr);
  HGLOBAL loaded = LoadResource(module_.get(), found);  // not owned
  // Resource text has no terminating zero, so the length comes from SizeofResource.
  const std::string text(static_cast<const char*>(LockResource(loaded)),
                         SizeofResource(module_.get(), found));
  EXPECT_NE(
      text.find("<requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>"),
      std::string::npos)
      << text;
  // Visual styles need a dependency on version 6 of this library; without its name in the manifest
  // the program gets the classic controls.
  EXPECT_EQ(text.find("Common-Controls"), std::string::npos) << text;
  // Windows takes a program's own manifest from resource number 1.
  EXPECT_EQ(ResourceNames(module_.get(), RT_MANIFEST), std::vector<std::string>{"#1"});
}

// Wine takes every program as per-monitor aware, whatever its manifest says, so what Windows
// reads is checked as text: per-monitor awareness, V2 first, for Windows 10 1607 and later
// (dpiAwareness), and per-monitor for Windows 8.1 with plain awareness before it (dpiAware),
// each element in its own namespace inside the asm.v3 application settings.
TEST_F(ArtIcon, ManifestDeclaresPerMonitorDpiAwareness) {
  HRSRC found = FindResourceA(module_.get(), MAKEINTRESOURCEA(1), RT_MANIFEST);
  ASSERT_NE(found, nullptr);
  HGLOBAL loaded = LoadResource(module_.get(), found);  // not owned
  const std::string text(static_cast<const char*>(LockResource(loaded)),
                         SizeofResource(module_.get(), found));
  // The parts are matched byte for byte, so a change of quoting, spacing or attribute order in the
  // manifest fails the test. The space after dpiAware keeps that part from matching the
  // dpiAwareness element.
  const char* const inOrder[] = {
      "<application xmlns=\"urn:schemas-microsoft-com:asm.v3\">",
      "<windowsSettings>",
      "<dpiAware "
      "xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>",
      "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
      "PerMonitorV2, PerMonitor</dpiAwareness>",
      "</windowsSettings>",
      "</application>",
  };
  size_t at = 0;
  for (const char* part : inOrder) {
    // Each search starts where the previous part was found. A part that occurs only earlier in the
    // text is therefore not found, which is how the order is checked.
    at = text.find(part, at);
    ASSERT_NE(at, std::string::npos) << part << "\n" << text;
  }
}

}  // namespace
