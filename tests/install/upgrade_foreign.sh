#!/usr/bin/env bash
# Runs the upgrade test that needs something of another owner in the installation: the user's own
# C:\Velmora (the product's files, as the last release installed them) with a file or a folder
# made on the Unix side by root (Wine reports what another Unix user owns as someone else's),
# world-writable, so that only the owner rule keeps it from being kept or loaded.
# Also leftovers of killed runs under the installer's name forms: someone else's, and the user's
# holding someone else's entry.
#   upgrade_foreign.sh WINE_TEST PAYLOAD_FOLDER UPGRADE_TEST.exe [ARGS...]
set -euo pipefail
wine_test=$1
payload=$2
shift 2
[ "$(id -u)" -eq 0 ] || { echo "${0##*/}: needs root to make files of another owner" >&2; exit 77; }
c=${VELMORA_BENCH_DIR:?VELMORA_BENCH_DIR is not set}/prefix/drive_c
[ -d "$c" ] || { echo "${0##*/}: no bench prefix at $c" >&2; exit 1; }
user=$(stat -c %U "$c")
trap 'rm -rf "$c"/Velmora "$c"/Velmora.zip "$c"/Velmora~*' EXIT

installation() {
  rm -rf "$c"/Velmora "$c"/Velmora.zip "$c"/Velmora~*
  cp -r "$payload" "$c/Velmora"
  chown -R "$user:" "$c/Velmora"
}

# A DLL that every program of the product would load from its own folder.
installation
echo planted >"$c/Velmora/version.dll"
chmod 666 "$c/Velmora/version.dll"
"$wine_test" "$@" --gtest_filter=UpgradeForeign.SomeoneElsesEntryIsNamed

# A folder of someone else's, with something in it.
installation
mkdir -m 777 "$c/Velmora/plugins"
echo planted >"$c/Velmora/plugins/dwmapi.dll"
chmod 666 "$c/Velmora/plugins/dwmapi.dll"
"$wine_test" "$@" --gtest_filter=UpgradeForeign.SomeoneElsesEntryIsNamed

# Names of the installer's form (as the test has them).
staging="$c/Velmora~new-0123456789abcdef0123456789abcdef"
aside="$c/Velmora~old-0123456789ABCDEF0123456789abcdef"

# Someone else's folders under both forms, and no installation.
rm -rf "$c"/Velmora "$c"/Velmora~*
mkdir -m 777 -p "$staging/Velmora" "$aside"
echo planted >"$staging/Velmora/Launcher.exe"
echo planted >"$aside/version.dll"
chmod 666 "$staging/Velmora/Launcher.exe" "$aside/version.dll"
chmod 777 "$staging/Velmora"
"$wine_test" "$@" --gtest_filter=UpgradeForeign.SomeoneElsesLeftoversAreLeftAlone

# A killed run's aside folder of the user's, whose kept folder holds someone else's DLL: beside
# the user's installation, and with none (killed between the two renames).
for installed in yes no; do
  installation
  [ "$installed" = yes ] || rm -rf "$c/Velmora"
  cp -r "$payload" "$aside"
  mkdir "$aside/plugins"
  echo mine >"$aside/笔记.txt"
  chown -R "$user:" "$aside"
  echo planted >"$aside/plugins/dwmapi.dll"
  chmod 666 "$aside/plugins/dwmapi.dll"
  "$wine_test" "$@" --gtest_filter=UpgradeForeign.ALeftoverIsSurveyedBeforeAnythingMoves
done

# A killed run's staging folder of the user's, holding someone else's file.
rm -rf "$c"/Velmora "$c"/Velmora~*
mkdir -p "$staging/Velmora"
cp "$payload/Launcher.exe" "$staging/Velmora/"
chown -R "$user:" "$staging"
echo planted >"$staging/Velmora/planted.txt"
"$wine_test" "$@" --gtest_filter=UpgradeForeign.ARemovedLeftoverKeepsSomeoneElsesFile
