# The Debian package (cpack -G DEB, or scripts/package.sh): whatever the install rules install,
# under /usr, with the programs stripped and the dependencies read from their shared libraries.
# cmake/DebianFiles.cmake adds what Debian asks of every package once the files are staged.
set(SONORAK_PACKAGE_MAINTAINER "Pellio <pellio@sonorak.invalid>"
    CACHE STRING "Maintainer field of the Debian package: name <address>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sonorak)
set(CPACK_PACKAGE_VENDOR Pellio)
set(CPACK_PACKAGE_CONTACT "${SONORAK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SONORAK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor of three-voice tunes for the ColecoVision sound chip")
# Lines under 80 characters; "." alone is an empty line of the description.
set(CPACK_PACKAGE_DESCRIPTION [[
Sonorak writes short three-voice tunes for the SN76489 sound chip of the
ColecoVision. Notes are typed into three voice lists, kept as patterns in
fifteen slots and arranged into a melody, which is heard at once through
the player VGMPLAY. The window is in French.
.
The tune is exported as an sdcc/ASxxxx assembler module holding the sound
table and the sound data that a ColecoVision program plays with the
console's BIOS sound routines. The command sonorak-export gives the same
module, the sound data of the voices and the melody as a VGM file from a
saved song, for build scripts.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at their first use rather than linked, so the shared libraries do not name them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0, libsndfile1")

# Read by cmake/DebianFiles.cmake inside CPack.
set(CPACK_SONORAK_PACKAGE_DATA ${CMAKE_SOURCE_DIR}/data/package)
set(CPACK_SONORAK_VERSION ${PROJECT_VERSION})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianFiles.cmake)

include(CPack)
