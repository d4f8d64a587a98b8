#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tonalis1 need,
# but only those that are missing: on a machine that has them all, this does nothing.
#   scripts/setup.sh          packages to build and run
#   scripts/setup.sh package  also the tools that build the Debian package
#   scripts/setup.sh test     also the packages the tests use (Xvfb, PulseAudio, ...)
#                             and the packaging tools, since a test builds the package
set -euo pipefail

build_packages=(
  build-essential cmake pkg-config ccache
  libwxgtk3.2-dev libgtk-3-dev portaudio19-dev libasound2-dev libjack-jackd2-dev libsndfile1-dev libcli11-dev
  libsoxr-dev librtmidi-dev lv2-dev libfftw3-dev libeigen3-dev
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick ghostscript
  pulseaudio pulseaudio-utils libasound2-plugins
  desktop-file-utils shared-mime-info appstream clang libclang-rt-14-dev
  liblilv-dev lilv-utils sordi jalv jackd2 lintian fluidsynth gigtools fluid-soundfont-gm sox
)
# CPack's Debian generator reads the libraries' packages with dpkg-shlibdeps,
# which finds the programs with file.
package_packages=(dpkg-dev file)

wanted=("${build_packages[@]}")
case "${1:-}" in
  package) wanted+=("${package_packages[@]}") ;;
  test) wanted+=("${package_packages[@]}" "${test_packages[@]}") ;;
esac

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
