# The Debian package: `cpack -G DEB` in a build folder writes sideralux_VERSION_amd64.deb
# (./setup.sh package does it for an installation under /usr).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sideralux)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the SIDERALUX 3-D authors")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories as Debian has them, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The fields of the package are those of debian/control, so that dpkg-buildpackage and CPack make
# the same package: section, priority, maintainer, recommendations and description.
file(READ ${PROJECT_SOURCE_DIR}/debian/control sideralux_control)
string(REGEX MATCH "\nPackage: sideralux\n.*" sideralux_binary "${sideralux_control}")
function(sideralux_control_field text name out)
  if(NOT "\n${text}" MATCHES "\n${name}: ([^\n]*)")
    message(FATAL_ERROR "debian/control has no ${name} field")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
sideralux_control_field("${sideralux_control}" Section CPACK_DEBIAN_PACKAGE_SECTION)
sideralux_control_field("${sideralux_control}" Priority CPACK_DEBIAN_PACKAGE_PRIORITY)
sideralux_control_field("${sideralux_control}" Maintainer CPACK_PACKAGE_CONTACT)
# Opened only when needed, so recommended: SDL2 by the window presenter when a window view opens,
# cfitsio by the tools at the first FITS file (they name its package when it is missing);
# bash-completion loads the completion.
sideralux_control_field("${sideralux_binary}" Recommends CPACK_DEBIAN_PACKAGE_RECOMMENDS)
# The dependencies are those of the libraries the program is linked with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPack puts the one space in front of each line after the summary.
if(NOT sideralux_binary MATCHES "\nDescription: ([^\n]*)((\n [^\n]*)*)")
  message(FATAL_ERROR "debian/control has no Description of the package")
endif()
string(REPLACE "\n " "\n" sideralux_description_body "${CMAKE_MATCH_2}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CMAKE_MATCH_1}${sideralux_description_body}")

# Its version is the project's.
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog sideralux_changelog_top LIMIT_COUNT 1)
if(NOT sideralux_changelog_top MATCHES "^sideralux \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "debian/changelog begins with \"${sideralux_changelog_top}\", not version "
                      "${PROJECT_VERSION} of the project")
endif()
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/debian/control ${PROJECT_SOURCE_DIR}/debian/changelog)

include(CPack)
