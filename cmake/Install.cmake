# Installs Varnholt World like a desktop program, laid out as a game: the
# launcher in games, the real binary under libexec, its textures under
# share/games, the manual page in section 6; and a desktop entry, the icon,
# AppStream metadata, the licence and the changelog. Nothing here is one
# distribution's own: the Debian package (debian/) adds its copyright file
# and changelog itself. Included at the end of the top CMakeLists.txt.
include(GNUInstallDirs)

set(VARNHOLT_INSTALL_BINDIR games CACHE STRING
    "Where the varnholt-world launcher goes, relative to the prefix")
set(VARNHOLT_INSTALL_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/varnholt-world)
set(VARNHOLT_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/games/varnholt-world)
set(VARNHOLT_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/varnholt-world)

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

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/tools/launcher/varnholt-world.metainfo.xml)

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
install(FILES ${VARNHOLT_LAUNCHER_DIR}/varnholt-world.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# The licence and the project's changelog as they stand; a distribution's
# package brings its own copyright file and changelog (debian/).
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    DESTINATION ${VARNHOLT_INSTALL_DOC_DIR})

