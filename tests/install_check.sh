#!/bin/sh
# Installs the build into a temporary prefix and checks what a desktop gets from it.
set -e
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/sonorak bin/sonorak-export bin/sonorak-import bin/VGMPLAY \
         share/applications/org.sonorak.Sonorak.desktop \
         share/metainfo/org.sonorak.Sonorak.metainfo.xml \
         share/mime/packages/org.sonorak.Sonorak.xml \
         share/icons/hicolor/scalable/apps/org.sonorak.Sonorak.svg \
         share/icons/hicolor/48x48/apps/org.sonorak.Sonorak.png \
         share/icons/hicolor/256x256/apps/org.sonorak.Sonorak.png \
         share/man/man1/sonorak-export.1 share/man/man1/sonorak-import.1 \
         share/man/man1/VGMPLAY.1 share/man/man1/sonorak.1 share/man/man3/sonorak_melody.3 share/man/man5/sonorak.5 \
         share/sonorak/console/sonorak_melody.c share/sonorak/console/sonorak_melody.h \
         share/sonorak/console/sonorak_sound.c share/sonorak/console/sonorak_sound.h \
         share/sonorak/console/example/main.c share/sonorak/console/example/game.c \
         share/sonorak/console/example/crt0.s; do
    [ -e "$prefix/$f" ] || { echo "missing: $f"; exit 1; }
done
desktop-file-validate "$prefix/share/applications/org.sonorak.Sonorak.desktop"
appstreamcli validate --no-net --explain "$prefix/share/metainfo/org.sonorak.Sonorak.metainfo.xml"
# The songs' MIME type, as a desktop builds its database from it: well-formed, read without a
# complaint, "*.mus" mapped to the type that the menu entry opens.
mime=$prefix/share/mime
xmllint --noout "$mime/packages/org.sonorak.Sonorak.xml"
complaints=$(XDG_DATA_DIRS="$prefix/share" update-mime-database "$mime" 2>&1)
[ -z "$complaints" ] || { echo "update-mime-database: $complaints"; exit 1; }
grep -q '^[0-9]*:application/x-sonorak-song:\*\.mus$' "$mime/globs2" || { echo "no *.mus in globs2"; exit 1; }
type=$(sed -n 's/^MimeType=//p' "$prefix/share/applications/org.sonorak.Sonorak.desktop")
[ "$type" = "application/x-sonorak-song;" ] || { echo "the menu entry opens $type"; exit 1; }
grep -q '^Exec=sonorak .*%f$' "$prefix/share/applications/org.sonorak.Sonorak.desktop" || { echo "Exec takes no file"; exit 1; }
man -l "$prefix/share/man/man1/sonorak-export.1" >/dev/null 2>&1 || true
# The installed exporter runs from its folder.
"$prefix/bin/sonorak-export" --help >/dev/null
"$prefix/bin/sonorak-import" --help >/dev/null
echo "install check passed"
