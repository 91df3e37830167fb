# What `cmake --install` puts where (and, at the end, the Debian package made of it): the program,
# its manual page, the README with its pictures and the licence, the demo catalogues that `sideralux --demo` maps to
# a drive, and the bash completion.
include(GNUInstallDirs)

set(SIDERALUX_INSTALL_DEMO_DIR ${CMAKE_INSTALL_DATADIR}/sideralux/demo)
set(SIDERALUX_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/sideralux)
# The last place --demo looks; before it, places relative to the program, so that a build tree
# and a prefix other than the configured one work too.
target_compile_definitions(sideralux_app PRIVATE
  SIDERALUX_DEMO_DIR="${CMAKE_INSTALL_FULL_DATADIR}/sideralux/demo")

install(TARGETS sideralux RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page, with the version and the installed paths filled in, compressed as Debian wants.
find_program(SIDERALUX_GZIP gzip REQUIRED)
set(SIDERALUX_MAN_DATE "2026-12-31")
set(SIDERALUX_MAN_DEMO_DIR ${CMAKE_INSTALL_FULL_DATADIR}/sideralux/demo)
set(SIDERALUX_MAN_DOC_DIR ${CMAKE_INSTALL_FULL_DATADIR}/doc/sideralux)
set(SIDERALUX_MAN_PAGE ${PROJECT_BINARY_DIR}/sideralux.1)
configure_file(${PROJECT_SOURCE_DIR}/docs/sideralux.1.in ${SIDERALUX_MAN_PAGE} @ONLY)
# -n: no name or time stamp inside, so the package is the same from build to build.
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/sideralux.1.gz
  COMMAND ${SIDERALUX_GZIP} -9nkf ${SIDERALUX_MAN_PAGE}
  DEPENDS ${SIDERALUX_MAN_PAGE}
  COMMENT "Compressing the manual page")
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/debian/changelog
          ${PROJECT_BINARY_DIR}/packaging/changelog
  COMMAND ${SIDERALUX_GZIP} -9nf ${PROJECT_BINARY_DIR}/packaging/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog
  COMMENT "Compressing the changelog")
add_custom_target(sideralux_docs ALL
  DEPENDS ${PROJECT_BINARY_DIR}/sideralux.1.gz ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/sideralux.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES README.md LICENSE debian/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${SIDERALUX_INSTALL_DOC_DIR})
# The pictures the README shows, where its links lead.
file(GLOB SIDERALUX_README_PICTURES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${SIDERALUX_README_PICTURES} DESTINATION ${SIDERALUX_INSTALL_DOC_DIR}/docs)
install(DIRECTORY ${PROJECT_BINARY_DIR}/demo/ DESTINATION ${SIDERALUX_INSTALL_DEMO_DIR})
install(FILES packaging/sideralux.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME sideralux)

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
