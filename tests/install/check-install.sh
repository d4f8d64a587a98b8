#!/usr/bin/env bash
# Installs the build given as $1 into a temporary prefix and checks the tree
# a packager would ship: with the window, the desktop's files too; without
# it (TONALIS1_GUI=OFF), the renderer, its manual page and the examples.
set -euo pipefail
build=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "$*"; exit 1; }
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

cmake --install "$build" --prefix "$prefix" > /dev/null

app_id=org.tonalis.Tonalis1
version=$(sed -n 's/^project(Tonalis1 VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
examples_dir=$(cache_value CMAKE_INSTALL_PREFIX)/share/tonalis1/examples
gui=$(cache_value TONALIS1_GUI)

expected=(
  bin/tonalis1-render
  "$(cache_value CMAKE_INSTALL_LIBDIR)/tonalis1/tonalis1-playback.so"
  share/man/man1/tonalis1-render.1.gz
  share/doc/tonalis1/LICENSE
  share/doc/tonalis1/copyright
  share/doc/tonalis1/changelog.gz
)
for example in "$source_dir"/examples/*.tnw; do
  expected+=("share/tonalis1/examples/$(basename "$example")")
done
unexpected=()
window_files=(
  bin/tonalis1
  share/man/man1/tonalis1.1.gz
  share/applications/$app_id.desktop
  share/metainfo/$app_id.metainfo.xml
  share/mime/packages/$app_id.xml
  share/icons/hicolor/scalable/apps/$app_id.svg
  share/icons/hicolor/scalable/mimetypes/application-x-tonalis-patch.svg
)
for side in 16 32 48 64 128 256; do
  window_files+=(share/icons/hicolor/${side}x$side/apps/$app_id.png
                 share/icons/hicolor/${side}x$side/mimetypes/application-x-tonalis-patch.png)
done
if [ "$gui" = ON ]; then expected+=("${window_files[@]}"); else unexpected+=("${window_files[@]}"); fi
# The LV2 bundle, wherever the build made it (with lv2-dev), with or without the window.
bundle=$(cache_value CMAKE_INSTALL_LIBDIR)/lv2/tonalis1.lv2
if [ -e "$build/lv2/tonalis1.lv2/tonalis1.so" ]; then
  expected+=("$bundle/tonalis1.so" "$bundle/manifest.ttl" "$bundle/tonalis1.ttl" "$bundle/presets.ttl")
fi

for file in "${expected[@]}"; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done
for file in "${unexpected[@]}"; do
  [ ! -e "$prefix/$file" ] || fail "installed without the window: $file"
done

# One version: the one in project(), wherever the programs and pages say it.
[ "$("$prefix/bin/tonalis1-render" --version)" = "tonalis1-render $version" ] || fail "tonalis1-render --version is not $version"
zgrep -q "^\.TH TONALIS1-RENDER 1 \"[0-9-]*\" \"Tonalis1 $version\"" "$prefix/share/man/man1/tonalis1-render.1.gz" ||
  fail "the renderer's manual page is not of version $version"
zgrep -qF "$examples_dir/bell.tnw" "$prefix/share/man/man1/tonalis1-render.1.gz" ||
  fail "the renderer's manual page does not name $examples_dir"

# The changelog's latest entry is this version.
[[ "$(zcat "$prefix/share/doc/tonalis1/changelog.gz")" == "tonalis1 ($version) "* ]] ||
  fail "the changelog does not begin with version $version"

# The installed renderer runs on its own and finds nothing of the build.
"$prefix/bin/tonalis1-render" --patch "$prefix/share/tonalis1/examples/bell.tnw" -o "$prefix/bell.wav"
[ -s "$prefix/bell.wav" ] || fail "the installed renderer wrote nothing"

# A host finds the installed instrument and its presets (the example designs) on its own.
if [ -e "$prefix/$bundle/tonalis1.so" ] && command -v lv2info > /dev/null; then
  info=$(LV2_PATH="$prefix/$(dirname "$bundle"):/usr/lib/lv2" lv2info https://tonalis.org/plugins/tonalis1 2> /dev/null) ||
    fail "lv2info does not find the installed plugin"
  grep -q "Class: *Instrument Plugin" <<< "$info" || fail "the installed plugin is not an instrument: $info"
  for example in "$source_dir"/examples/*.tnw; do
    label=$(basename "$example" .tnw | sed 's/-/ /g; s/^./\U&/')
    grep -qx "[[:space:]]*$label" <<< "$info" || fail "the installed plugin has no preset $label"
  done
fi

if [ "$gui" != ON ]; then
  echo "installed tree complete (without the window)"
  exit 0
fi

# Without a display, the window's program still answers these two.
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/tonalis1" --version)" = "tonalis1 $version" ] ||
  fail "tonalis1 --version is not $version without a display"
for option in --help --version; do
  ! env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/tonalis1" $option > /dev/full 2> /dev/null ||
    fail "tonalis1 $option into a full device exits with success"
done
env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/tonalis1" --help | grep -q '^Usage: tonalis1 \[FILE.tnw\]' ||
  fail "tonalis1 --help does not answer without a display"
zgrep -q "^\.TH TONALIS1 1 \"[0-9-]*\" \"Tonalis1 $version\"" "$prefix/share/man/man1/tonalis1.1.gz" ||
  fail "the window's manual page is not of version $version"
zgrep -qF "$examples_dir/" "$prefix/share/man/man1/tonalis1.1.gz" || fail "the window's manual page does not name $examples_dir"
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
grep -q "<release version=\"$version\" date=\"[0-9-]*\">" "$metainfo" || fail "the metainfo has no release $version"
grep -q "^## $version " "$source_dir/NEWS.md" || fail "NEWS.md does not tell what $version brought"

# Each PNG icon is as large as the folder it sits in says.
for side in 16 32 48 64 128 256; do
  for png in "$prefix"/share/icons/hicolor/${side}x$side/*/*.png; do
    read -r width height < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4, $7*256+$8}')
    [ "$width $height" = "$side $side" ] || fail "$png is $width x $height"
  done
done

desktop=$prefix/share/applications/$app_id.desktop
grep -qx "Icon=$app_id" "$desktop" || fail "the menu entry does not use the icon $app_id"
grep -qx "StartupWMClass=Tonalis1" "$desktop" || fail "the menu entry does not name the window's class"
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$desktop"
fi
if command -v update-mime-database > /dev/null; then
  update-mime-database "$prefix/share/mime"
  grep -q '^application/x-tonalis-patch:\*\.tnw$' "$prefix/share/mime/globs" ||
    fail "*.tnw is not registered as a Tonalis patch"
fi
if command -v appstreamcli > /dev/null; then
  # No errors and no warnings; the pedantic hints (an id with capitals) may stay.
  report=$(appstreamcli validate --no-net "$metainfo") || fail "$report"
  ! grep -q '^[EW]:' <<< "$report" || fail "$report"
else
  echo "appstreamcli is missing: the metainfo is not validated"
fi
echo "installed tree complete"
