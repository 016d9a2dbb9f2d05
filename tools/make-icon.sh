#!/bin/bash
# Draws the program's icon, src/app/TxtDedup.ico: a page with two blue lines and the
# red line of a repeat. Run it by hand after changing the drawing; the icon is checked
# in, so a build needs no ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -size 256x256 xc:none \
  -fill white -stroke '#5a6b7d' -strokewidth 8 \
  -draw 'path "M 40,16 L 168,16 L 216,64 L 216,240 L 40,240 Z"' \
  -fill '#dfe6ee' -draw 'path "M 168,16 L 168,64 L 216,64 Z"' \
  -stroke none -fill '#2f6fbf' -draw 'rectangle 72,84 184,108' -draw 'rectangle 72,128 184,152' \
  -fill '#d9412f' -draw 'rectangle 72,172 184,196' \
  -depth 8 "$work/page.png"
# 256 for large views in Explorer, 48 and 32 for its other views, 16 for lists and the
# taskbar's small buttons.
convert "$work/page.png" -define icon:auto-resize=256,48,32,16 \
  -define png:exclude-chunks=date,time src/app/TxtDedup.ico
