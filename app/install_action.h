// The install action: what a click on the installer's install button does.
#pragma once

#include <cstdint>

namespace app {

// Writes the payload archive to the temporary archive, unpacks it into the extraction root,
// removes the temporary archive and then tells the user how it went in a message box. An
// archive that could not be written is never unpacked (what is at its path is not ours). The
// payload is unpacked aside and swapped in whole, so the installation is either the payload or
// as it was; a run that did not install the payload ends with an error box instead of the
// closing message, which names the cause where one is known (see upgrade_rules.h).
void InstallAction();

// The error box that ends a run that did not install the payload.
extern const char kInstallErrorTitle[];
inline constexpr uint32_t kInstallErrorStyle = 0x10;  // stop-sign icon, one OK button
// Its text, by the step that failed.
extern const char kArchiveNotWrittenText[];
extern const char kFilesNotUnpackedText[];
// Another installer's install runs: this one changes nothing.
extern const char kAnotherInstallText[];
// The closing box of an install that moved someone else's entry out of its way (the text names
// it): the warning icon, one OK button, the closing box's title.
inline constexpr uint32_t kInstallNoteStyle = 0x30;

}  // namespace app
