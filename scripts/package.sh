#!/bin/sh
# Builds the Debian package build-deb/sonorak_VERSION_ARCH.deb: a build with Debian's hardening
# flags, packed by CPack with whatever the install rules install, then checked by lintian.
# Install it with: apt-get install ./build-deb/sonorak_*.deb
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
dir=build-deb
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
scripts/build.sh "$dir" -DSONORAK_TESTS=OFF -DSONORAK_BENCH=OFF -DSONORAK_SANITIZE=OFF \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
rm -f "$dir"/sonorak_*.deb
cpack --config "$dir/CPackConfig.cmake" -G DEB -B "$dir" >/dev/null
deb=$(ls "$dir"/sonorak_*.deb)
lintian --fail-on error,warning "$deb"
echo "$deb"
