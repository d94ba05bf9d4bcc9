#!/usr/bin/env bash
# The README's pictures (docs/images/demo-*.png) are what the current build
# draws for the same frames: scripts/demo-pictures makes them again into a
# scratch folder, and each is compared with the committed one by its pixels
# and palette (both read by qgfx into the game's MAP form), not by its bytes.
# `make docs` updates the committed pictures.
#   pictures_test.sh SOURCE_DIR BUILD_DIR QGFX SCRATCH
set -u
src=$(realpath "$1") build=$(realpath "$2") qgfx=$(realpath "$3") dir=$(realpath -m "$4")
rm -rf "$dir" && mkdir -p "$dir" || exit 1
"$src/scripts/demo-pictures" "$build" "$dir" || { echo "FAIL: the pictures could not be made"; exit 1; }
status=0
for name in title maze meadow; do
    committed="$src/docs/images/demo-$name.png"
    [ -e "$committed" ] || { echo "FAIL: docs/images/demo-$name.png is missing"; status=1; continue; }
    "$qgfx" convert "$committed" "$dir/committed-$name.map" &&
        "$qgfx" convert "$dir/demo-$name.png" "$dir/drawn-$name.map" || { status=1; continue; }
    if cmp -s "$dir/committed-$name.map" "$dir/drawn-$name.map"; then
        echo "demo-$name.png: the same pixels and palette"
    else
        echo "FAIL: docs/images/demo-$name.png differs from what this build draws (run \`make docs\`)"
        status=1
    fi
done
exit $status
