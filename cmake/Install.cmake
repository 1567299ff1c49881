# Installs Varnholt World like a desktop program and packages it as a DEB.
# The package is in the games section, so the layout is a game's: the
# launcher in games, the real binary under libexec, its textures under
# share/games, the manual page in section 6; and a desktop entry, the icon,
# AppStream metadata, the copyright file and the changelog. Included at the
# end of the top CMakeLists.txt.
include(GNUInstallDirs)

set(VARNHOLT_INSTALL_BINDIR games CACHE STRING
    "Where the varnholt-world launcher goes, relative to the prefix")
set(VARNHOLT_INSTALL_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/varnholt-world)
set(VARNHOLT_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/games/varnholt-world)
set(VARNHOLT_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/varnholt-world)
set(VARNHOLT_MAINTAINER
    "The Varnholt World developers <maintainers@users.noreply.c-seed-62de9a09.example>"
    CACHE STRING "Maintainer field of the Debian package, and the changelog's signature")

# Directories the install creates are world-readable whatever the umask of
# the one who builds, as a package's directories must be.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

# The launcher finds both folders relative to its own place, so the same
# script serves a package under /usr and an install under any other prefix.
set(VARNHOLT_INSTALL_FULL_BINDIR ${CMAKE_INSTALL_PREFIX}/${VARNHOLT_INSTALL_BINDIR})
file(RELATIVE_PATH VARNHOLT_BIN_TO_DATA
    ${VARNHOLT_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${VARNHOLT_INSTALL_DATA_DIR})
file(RELATIVE_PATH VARNHOLT_BIN_TO_PROGRAM
    ${VARNHOLT_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${VARNHOLT_INSTALL_PROGRAM_DIR}/varnholt-world)
set(VARNHOLT_LAUNCHER_DIR ${PROJECT_SOURCE_DIR}/tools/launcher)
configure_file(${VARNHOLT_LAUNCHER_DIR}/varnholt-world.in
    ${CMAKE_BINARY_DIR}/launcher/varnholt-world @ONLY)

# The copyright file in Debian's machine-readable format, around the licence.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE VARNHOLT_LICENSE)
string(REGEX REPLACE "\n+$" "" VARNHOLT_LICENSE "${VARNHOLT_LICENSE}")
string(REGEX REPLACE "\n\n" "\n.\n" VARNHOLT_LICENSE "${VARNHOLT_LICENSE}")
string(REGEX REPLACE "\n" "\n " VARNHOLT_LICENSE "${VARNHOLT_LICENSE}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" VARNHOLT_COPYRIGHT "${VARNHOLT_LICENSE}")
set(VARNHOLT_COPYRIGHT ${CMAKE_MATCH_1})
file(WRITE ${CMAKE_BINARY_DIR}/doc/copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: Varnholt World\n"
    "Upstream-Contact: ${VARNHOLT_MAINTAINER}\n"
    "\n"
    "Files: *\n"
    "Copyright: ${VARNHOLT_COPYRIGHT}\n"
    "License: Expat\n"
    " ${VARNHOLT_LICENSE}\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/tools/launcher/varnholt-world.metainfo.xml)

# The changelog in the Debian format and the manual page, both compressed as
# the distribution ships them.
set(VARNHOLT_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(
    OUTPUT ${VARNHOLT_CHANGELOG_GZ}
    COMMAND sh ${VARNHOLT_LAUNCHER_DIR}/debian-changelog.sh ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        varnholt-world ${VARNHOLT_MAINTAINER} ${VARNHOLT_CHANGELOG_GZ}
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${VARNHOLT_LAUNCHER_DIR}/debian-changelog.sh
    COMMENT "Writing the Debian changelog"
    VERBATIM)
set(VARNHOLT_MANPAGE ${CMAKE_BINARY_DIR}/doc/varnholt-world.6)
add_custom_command(
    OUTPUT ${VARNHOLT_MANPAGE}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${VARNHOLT_LAUNCHER_DIR}/varnholt-world.6 ${VARNHOLT_MANPAGE}
    COMMAND gzip -9 -n -f ${VARNHOLT_MANPAGE}
    DEPENDS ${VARNHOLT_LAUNCHER_DIR}/varnholt-world.6
    COMMENT "Compressing the manual page"
    VERBATIM)
add_custom_target(documentation ALL DEPENDS ${VARNHOLT_CHANGELOG_GZ} ${VARNHOLT_MANPAGE}.gz)

install(TARGETS varnholt-world RUNTIME DESTINATION ${VARNHOLT_INSTALL_PROGRAM_DIR})
# A stripped program also loses the compiler's notes, as the distribution's
# own stripping does.
if(CMAKE_OBJCOPY)
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VARNHOLT_INSTALL_PROGRAM_DIR}/varnholt-world\")
        endif()")
endif()
install(PROGRAMS ${CMAKE_BINARY_DIR}/launcher/varnholt-world DESTINATION ${VARNHOLT_INSTALL_BINDIR})
install(FILES ${VARNHOLT_TEXTURE_FILES} DESTINATION ${VARNHOLT_INSTALL_DATA_DIR})
install(FILES ${VARNHOLT_LAUNCHER_DIR}/varnholt-world.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# AppStream wants the metadata file named after the component's id.
file(STRINGS ${VARNHOLT_LAUNCHER_DIR}/varnholt-world.metainfo.xml VARNHOLT_APPSTREAM_ID
    REGEX "<id>.*</id>" LIMIT_COUNT 1)
string(REGEX REPLACE ".*<id>(.*)</id>.*" "\\1" VARNHOLT_APPSTREAM_ID "${VARNHOLT_APPSTREAM_ID}")
install(FILES ${VARNHOLT_LAUNCHER_DIR}/varnholt-world.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo RENAME ${VARNHOLT_APPSTREAM_ID}.metainfo.xml)
install(FILES ${VARNHOLT_ICON_SOURCE}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${VARNHOLT_ICON_SIZES})
    install(FILES ${VARNHOLT_ICON_DIR}/${size}x${size}/varnholt-world.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${VARNHOLT_MANPAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_BINARY_DIR}/doc/copyright ${VARNHOLT_CHANGELOG_GZ}
    DESTINATION ${VARNHOLT_INSTALL_DOC_DIR})

# The Debian package: cpack -G DEB in the build folder. CPack's dependency
# scan needs dpkg-shlibdeps and the file utility (tools/packages.sh).
set(CPACK_PACKAGE_NAME varnholt-world)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VARNHOLT_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive 3D test world on fixed-function OpenGL")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "A full-screen world of a thousand textured squares on a grid under a sky\n"
    "box, flown with the arrow keys and the mouse. Objects are selected by click\n"
    "or rubber band, moved, resized, deleted and added; camera bookmarks fly\n"
    "back to stored views, and a demo radial menu opens at the pointer.")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

# The package's contents and the launcher's behaviour in a test install, and
# the window the installed program opens. A sanitizer build is no package.
if(VARNHOLT_TESTS AND NOT VARNHOLT_SANITIZE)
    set(VARNHOLT_PACKAGE_TEST_ARGS
        ${CMAKE_BINARY_DIR} ${CMAKE_CPACK_COMMAND} ${CMAKE_COMMAND}
        ${VARNHOLT_INSTALL_BINDIR} ${VARNHOLT_INSTALL_PROGRAM_DIR} ${VARNHOLT_INSTALL_DATA_DIR}
        ${CMAKE_INSTALL_DATADIR} ${CMAKE_INSTALL_MANDIR} ${VARNHOLT_INSTALL_DOC_DIR})
    add_test(NAME package_contents
        COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package_test.sh contents ${VARNHOLT_PACKAGE_TEST_ARGS})
    set_tests_properties(package_contents PROPERTIES TIMEOUT 300 LABELS package)
    # The program goes full screen, so it shares the screen with no other test.
    add_test(NAME package_window
        COMMAND ${VARNHOLT_WITH_X_SESSION}
            bash ${PROJECT_SOURCE_DIR}/tests/package_test.sh window ${VARNHOLT_PACKAGE_TEST_ARGS})
    set_tests_properties(package_window PROPERTIES
        TIMEOUT 120 LABELS package RUN_SERIAL TRUE FIXTURES_REQUIRED x_session)
endif()
