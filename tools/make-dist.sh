#!/bin/bash
# make dist: the portable download dist/TxtDedup-<version>-win64.zip. It holds the win64
# build's TxtDedup.exe (static and stripped; its imports checked against Windows 7), the
# user guide in Chinese (使用说明.txt: GBK, CR LF) and in English (README.txt: UTF-8
# with a byte-order mark, CR LF), and the licence (LICENSE.txt). The archive's bytes
# follow from the sources alone; tools/dist-check.sh proves it.
set -euo pipefail
cd "$(dirname "$0")/.."

[[ -f build/win64/build.ninja ]] || cmake --preset win64 >/dev/null
cmake --build --preset win64 --target TxtDedup
program=build/win64/TxtDedup.exe
version=$(<build/win64/version.txt)
tools/check-imports.sh "$program"

# Every file in the archive carries the time of the last commit, so that the archive
# depends on the commit, not on when it was built.
date=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 1767225600)}

stage=build/dist/TxtDedup-$version-win64
rm -rf "$stage"
mkdir -p "$stage" dist
cp "$program" "$stage/TxtDedup.exe"
guide() { sed "s/@VERSION@/$version/g; s/\$/\r/" "$1"; }
guide docs/user-guide-zh.txt | iconv -f UTF-8 -t GBK >"$stage/使用说明.txt"
{ printf '\xef\xbb\xbf'; guide docs/user-guide-en.txt; } >"$stage/README.txt"
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"

archive=dist/TxtDedup-$version-win64.zip
rm -f "$archive"
python3 tools/make-zip.py --date "$date" "$archive" \
  "$stage/TxtDedup.exe" "$stage/使用说明.txt" "$stage/README.txt" "$stage/LICENSE.txt"
echo "Built $archive"
