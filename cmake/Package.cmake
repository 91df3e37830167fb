# The Debian package: `cpack -G DEB` in a build folder writes sideralux_VERSION_amd64.deb
# (./setup.sh package does it for an installation under /usr).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sideralux)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the SIDERALUX 3-D authors")
set(CPACK_PACKAGE_CONTACT "SIDERALUX 3-D authors <sideralux@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories as Debian has them, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are those of the libraries the program is linked with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# cfitsio is opened, not linked, so shlibdeps cannot see it: its package is named here, the one
# that holds the library the build found (the tools read and write FITS with it).
set(sideralux_cfitsio_package libcfitsio10)
if(SIDERALUX_CFITSIO_LIBRARY)
  get_filename_component(cfitsio_file ${SIDERALUX_CFITSIO_LIBRARY} REALPATH)
  execute_process(COMMAND dpkg-query -S ${cfitsio_file} OUTPUT_VARIABLE owner ERROR_QUIET)
  if(owner MATCHES "^([a-z0-9][a-z0-9.+-]*)(:[a-z0-9]+)?: ")
    set(sideralux_cfitsio_package ${CMAKE_MATCH_1})
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS ${sideralux_cfitsio_package})
# The window presenter needs SDL2 only when a window view opens.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0")
# CPack puts the one space in front of each line after the summary.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "terminal viewer for the HIPPARCOS and TYCHO star catalogues
SIDERALUX 3-D opens the HIPPARCOS main catalogue or the TYCHO catalogue of the
HIPPARCOS astrometry mission, keeps the stars of a field of view brighter than
a limiting magnitude, and draws them in the terminal as a flat sky map or as a
red/green anaglyph in which near stars stand out in depth. The stars can be
saved to star data files, and command-line tools write them as CSV, FITS or
VOTable tables and render the views to PNG.
.
The package includes a small synthetic demo catalogue (sideralux --demo).")

include(CPack)
