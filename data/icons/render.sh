#!/bin/sh
# Renders the application icon's PNG sizes from its drawings (needs rsvg-convert,
# Debian librsvg2-bin). Run it after changing a drawing and commit the PNGs with it:
# the build then needs no SVG renderer, and the Qt resource and the package carry
# exactly the pixels that were looked at.
#   16 and 24 px have their own drawings, made for those pixel grids;
#   the larger sizes come from the scalable pellacot.svg.
set -eu
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
    if [ -f "pellacot-$size.svg" ]; then source="pellacot-$size.svg"; else source=pellacot.svg; fi
    rsvg-convert --width "$size" --height "$size" --output "pellacot-$size.png" "$source"
done
