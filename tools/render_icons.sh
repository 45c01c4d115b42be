#!/usr/bin/env bash
# Renders the application icon from packaging/icons/vellaro.svg into the committed raster files:
# packaging/icons/vellaro-{16,32,48}.png (RGBA) and packaging/windows/vellaro.ico (the three sizes, 32-bit).
# Needs ImageMagick. Run it after changing the SVG and commit what it writes.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
svg=$root/packaging/icons/vellaro.svg
icons=$root/packaging/icons
ico=$root/packaging/windows/vellaro.ico

# ImageMagick's own SVG renderer grows every shape by about one output pixel, so each size is drawn
# 32 times larger and averaged down with a box filter; the drawing's edges lie on whole pixels at 16, 32 and 48.
readonly supersample=32
readonly svg_size=48

for size in 16 32 48; do
    density=$((96 * supersample * size / svg_size))
    convert -background none -density "$density" "$svg" \
        -filter Box -resize "${size}x${size}" \
        -strip -define png:exclude-chunks=date,time \
        "PNG32:$icons/vellaro-$size.png"
done

convert "$icons/vellaro-16.png" "$icons/vellaro-32.png" "$icons/vellaro-48.png" \
    -define icon:format=bmp "$ico"

identify "$icons"/vellaro-*.png "$ico"
