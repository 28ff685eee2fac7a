# Run by CPack once the install rules have filled the staging folder, before the .deb is made:
# adds what Debian asks of every package beside the installed files,
#   usr/share/doc/sonorak/copyright      the licence situation
#   usr/share/doc/sonorak/changelog.gz   the changelog of a native package
# and compresses the manual pages, as man-db expects of a package.
# Folders are made 0755 and files 0644 whatever the umask of the checkout.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(data "${CPACK_SONORAK_PACKAGE_DATA}")
set(name "${CPACK_PACKAGE_NAME}")
if(NOT IS_DIRECTORY "${root}/bin")
    message(FATAL_ERROR "nothing staged in ${root}")
endif()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "failed: ${ARGN}")
    endif()
endfunction()

run(install -d -m 0755 "${root}/share/doc" "${root}/share/doc/${name}")
run(install -m 0644 "${data}/copyright" "${root}/share/doc/${name}/copyright")

file(STRINGS "${data}/changelog" top LIMIT_COUNT 1)
if(NOT top MATCHES "^${name} \\(${CPACK_SONORAK_VERSION}\\) ")
    message(FATAL_ERROR "data/package/changelog has no entry on top for ${CPACK_SONORAK_VERSION}")
endif()
set(SONORAK_PACKAGE_MAINTAINER "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
configure_file("${data}/changelog" "${root}/share/doc/${name}/changelog" @ONLY NO_SOURCE_PERMISSIONS)
# -9 as Debian asks; -n keeps no name or time inside, so the same sources give the same bytes.
run(gzip -9nf "${root}/share/doc/${name}/changelog")

file(GLOB_RECURSE pages "${root}/share/man/*")
foreach(page ${pages})
    if(NOT page MATCHES "\\.gz$")
        run(gzip -9nf "${page}")
    endif()
endforeach()
