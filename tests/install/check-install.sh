#!/usr/bin/env bash
# Installs the build given as $1 into a temporary prefix and checks the tree
# a packager would ship.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" > /dev/null

expected=(
  bin/tonalis1
  bin/tonalis1-render
  share/applications/tonalis1.desktop
  share/icons/hicolor/scalable/apps/tonalis1.svg
  share/mime/packages/tonalis1.xml
  share/man/man1/tonalis1.1
  share/man/man1/tonalis1-render.1
  share/tonalis1/examples/plain-tone.tnw
  share/tonalis1/examples/bell.tnw
)
for file in "${expected[@]}"; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done

if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$prefix/share/applications/tonalis1.desktop"
fi
if command -v update-mime-database > /dev/null; then
  update-mime-database "$prefix/share/mime"
  grep -q '^application/x-tonalis-patch:\*\.tnw$' "$prefix/share/mime/globs" ||
    { echo "*.tnw is not registered as a Tonalis patch"; exit 1; }
fi

# The installed renderer runs on its own and finds nothing of the build.
"$prefix/bin/tonalis1-render" --patch "$prefix/share/tonalis1/examples/bell.tnw" -o "$prefix/bell.wav"
[ -s "$prefix/bell.wav" ]
echo "installed tree complete"
