#!/bin/sh
# Packs this build into a Debian package and checks it: lintian finds no error or warning, every
# file the install rules install is in it under /usr, with what Debian asks beside them.
# Exits 77 (skipped) only when a tool it needs is not installed.
set -e
cpack=$1
build=$2
for tool in "$cpack" dpkg-deb dpkg-shlibdeps lintian; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/sonorak_*.deb)

lintian --fail-on error,warning "$deb"

fail() { echo "$*"; exit 1; }
dpkg-deb --contents "$deb" >"$work/contents"
awk '$2 != "root/root"' "$work/contents" | grep . && fail "not owned by root"
awk '$6 !~ /^\.\/usr\//' "$work/contents" | grep . && fail "outside /usr"

# What the install rules install, manual pages compressed, is exactly what the package holds
# beside its Debian files.
cmake --install "$build" --prefix "$work/usr" >/dev/null
(cd "$work" && find usr -type f | sed 's,^\(usr/share/man/.*\)\.\([0-9]\)$,\1.\2.gz,' | sort) \
    >"$work/installed"
awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' "$work/contents" |
    grep -v '^usr/share/doc/sonorak/' | sort \
    >"$work/packed"
diff -u "$work/installed" "$work/packed" || fail "the package differs from the install rules"
for f in usr/bin/sonorak usr/bin/sonorak-export usr/bin/VGMPLAY \
         usr/share/applications/org.sonorak.Sonorak.desktop usr/share/man/man1/sonorak.1.gz \
         usr/share/doc/sonorak/copyright usr/share/doc/sonorak/changelog.gz; do
    grep -q " \./$f\$" "$work/contents" || fail "missing: $f"
done

# Dependencies read from the programs' shared libraries; the licence left unchosen.
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libqt6widgets6 libsdl2 libsndfile1; do
    case "$depends" in *"$lib"*) ;; *) fail "Depends lacks $lib: $depends" ;; esac
done
# The sound is the project's own SN76489: Game_Music_Emu only checks it, in the tests.
case "$depends" in *libgme*) fail "Depends names libgme: $depends" ;; esac
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/sonorak/copyright |
    grep -qx 'License: LicenseRef-proprietary' || fail "copyright lacks LicenseRef-proprietary"
echo "package check passed: $(basename "$deb")"
