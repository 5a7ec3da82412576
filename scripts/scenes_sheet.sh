#!/bin/sh
# Builds the review sheet of the scenes from the screenshots the tour test leaves in
# <build>/e2e-out/ (scene_<id>_<name>.png, one per scene), each labelled with its id and
# name, in the order of the ids:
#   scripts/scenes_sheet.sh [build] [docs/scenes_sheet.png]
# Run the tour first: cd build && ctest -R e2e_TourTest
set -e
build="${1:-build}"
sheet="$(realpath -m "${2:-docs/scenes_sheet.png}")"
out_dir="$build/e2e-out"
set --
for shot in "$out_dir"/scene_[0-9][0-9]_*.png; do
  [ -e "$shot" ] || { echo "no scene screenshots in $out_dir: run the tour test first" >&2; exit 1; }
  base="$(basename "$shot" .png)"
  id="$(echo "$base" | cut -d_ -f2)"
  name="VXScene_$(echo "$base" | cut -d_ -f3-)"
  set -- "$@" -label "$id  $name" "$shot"
done
full="$(mktemp --suffix=.png)"
/usr/bin/montage -font DejaVu-Sans -pointsize 16 -geometry 426x240+6+6 -tile 4x \
  -background '#202020' -fill white "$@" "$full"
/usr/bin/convert "$full" +dither -colors 192 "PNG8:$sheet"
rm -f "$full"
echo "$(($# / 3)) scenes -> $sheet"
