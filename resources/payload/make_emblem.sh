#!/usr/bin/env bash
# Draws the Velmora emblem, files/Emblem.png (1300 x 1300): a coral-red disc with a white
# line-drawn "V" monogram inside a thin ring, its long shadow falling to the lower right, on a
# slate square with rounded, transparent corners. Run once after changing the drawing; the PNG
# is committed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
convert=/usr/bin/convert  # ImageMagick itself

# Disc: centre (650, 650), radius 360. The shadow is the disc swept 45 degrees down-right: its
# edges leave the disc at the two points where the diagonal is tangent (radius / sqrt 2 = 254.6).
"$convert" -size 1300x1300 xc:'#24334A' \
  -fill '#1B2738' -draw 'polygon 904.6,395.4 1904.6,1395.4 1395.4,1904.6 395.4,904.6' \
  -fill '#F05A4F' -draw 'circle 650,650 650,290' \
  -fill none -stroke white -strokewidth 14 -draw 'circle 650,650 650,345' \
  -strokewidth 46 -draw 'stroke-linecap round stroke-linejoin round polyline 478,482 650,848 822,482' \
  \( -size 1300x1300 xc:black -fill white -draw 'roundrectangle 0,0 1299,1299 190,190' \) \
  -alpha off -compose CopyOpacity -composite \
  -depth 8 -define png:exclude-chunks=date,time -strip "$here/files/Emblem.png"
