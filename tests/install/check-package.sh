#!/usr/bin/env bash
# Builds the Debian package and the tarball of the build given as $1 into a
# scratch folder and checks what they hold: the files of an installation, a
# manual page that names the examples where the package puts them,
# dependencies read from the programs' shared libraries, and, where lintian
# is installed and the build is configured for /usr as `make package` and
# `make test` configure it, no lintian error or warning.
set -euo pipefail
build=$1
for tool in cpack dpkg-deb dpkg-shlibdeps file; do
  command -v "$tool" > /dev/null || { echo "$tool is missing: the package is not checked"; exit 77; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "$*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$scratch" > "$scratch/cpack.log" 2>&1 || fail "$(cat "$scratch/cpack.log")"
debs=("$scratch"/tonalis1_*.deb)
tarballs=("$scratch"/tonalis1-*.tar.gz)
[ -f "${debs[0]}" ] || fail "no Debian package: $(ls "$scratch")"
[ -f "${tarballs[0]}" ] || fail "no tarball: $(ls "$scratch")"
deb=${debs[0]}

prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")
root=${prefix#/}
app_id=org.tonalis.Tonalis1
dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./||' > "$scratch/deb-files"
bundle=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build/CMakeCache.txt")/lv2/tonalis1.lv2
plugin_files=()
[ -e "$build/lv2/tonalis1.lv2/tonalis1.so" ] && plugin_files=("$bundle/tonalis1.so" "$bundle/manifest.ttl" "$bundle/presets.ttl")
tar -tzf "${tarballs[0]}" | sed 's|^[^/]*/||' > "$scratch/tar-files"
for file in bin/tonalis1 bin/tonalis1-render \
            share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
            share/mime/packages/$app_id.xml \
            share/icons/hicolor/scalable/apps/$app_id.svg share/icons/hicolor/48x48/apps/$app_id.png \
            share/icons/hicolor/scalable/mimetypes/application-x-tonalis-patch.svg \
            share/man/man1/tonalis1.1.gz share/man/man1/tonalis1-render.1.gz \
            share/tonalis1/examples/bell.tnw share/doc/tonalis1/copyright share/doc/tonalis1/changelog.gz \
            "${plugin_files[@]}"; do
  grep -qx "$root/$file" "$scratch/deb-files" || fail "not in the Debian package: /$root/$file"
  grep -qx "$file" "$scratch/tar-files" || fail "not in the tarball: $file"
done

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tonalis1 ] || fail "package name: $(field Package)"
depends=$(field Depends)
# dpkg-shlibdeps names the Debian packages of the shared libraries.
# The sustain loops of held notes are made with FFTW.
needed=('libwxgtk3\.2-[0-9]' 'libwxbase3\.2-[0-9]' 'libportaudio2' 'libsndfile1' 'libc6' 'libfftw3-double3')
for package in "${needed[@]}"; do
  grep -Eq "(^|, )$package( |,|$)" <<< "$depends" || fail "Depends names no $package: $depends"
done

# The manual page in the package names the folder the package fills.
dpkg-deb --extract "$deb" "$scratch/root"
examples_dir=$(zcat "$scratch/root/$root/share/man/man1/tonalis1-render.1.gz" |
  sed -n 's/^tonalis1-render \\-\\-patch \(.*\)\/bell.tnw.*/\1/p')
[ -n "$examples_dir" ] && [ -f "$scratch/root$examples_dir/bell.tnw" ] ||
  fail "the manual page names '$examples_dir', which the package does not fill"
echo "package $(basename "$deb") complete; Depends: $depends"

if ! command -v lintian > /dev/null; then
  echo "lintian is missing: the package is not linted"
elif [ "$prefix" != /usr ]; then
  echo "this build installs into $prefix, not /usr: the package is not linted (make test configures /usr)"
else
  # Errors and warnings fail; the informational and pedantic tags do not.
  lintian --fail-on error,warning --no-tag-display-limit "$deb" > "$scratch/lintian.log" 2>&1 ||
    fail "lintian: $(cat "$scratch/lintian.log")"
  echo "lintian: no errors and no warnings"
fi
