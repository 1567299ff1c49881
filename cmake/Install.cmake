# Installs Varnholt World like a desktop program and packages it as a DEB:
# the real binary under libexec, its textures under share, a launcher on the
# PATH that starts the binary in the textures' folder, a desktop entry and an
# icon. Included at the end of the top CMakeLists.txt.
include(GNUInstallDirs)

set(VARNHOLT_INSTALL_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/varnholt-world)
set(VARNHOLT_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/varnholt-world)

# Directories the install creates are world-readable whatever the umask of
# the one who builds, as a package's directories must be.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

# The icon, generated like the textures: a scalable SVG and two raster sizes.
add_executable(varnholt-icongen ${PROJECT_SOURCE_DIR}/tools/icongen/main.cpp)
set(VARNHOLT_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(VARNHOLT_ICON_SIZES 64 256)
set(VARNHOLT_ICON_FILES ${VARNHOLT_ICON_DIR}/varnholt-world.svg)
foreach(size ${VARNHOLT_ICON_SIZES})
    list(APPEND VARNHOLT_ICON_FILES ${VARNHOLT_ICON_DIR}/varnholt-world-${size}.png)
endforeach()
add_generated_files(icons varnholt-icongen ${VARNHOLT_ICON_DIR} ${VARNHOLT_ICON_FILES})

# The launcher finds both folders relative to its own place, so the same
# script serves a package under /usr and an install under any other prefix.
file(RELATIVE_PATH VARNHOLT_BIN_TO_DATA
    ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/varnholt-world)
file(RELATIVE_PATH VARNHOLT_BIN_TO_PROGRAM
    ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBEXECDIR}/varnholt-world/varnholt-world)
configure_file(${PROJECT_SOURCE_DIR}/tools/launcher/varnholt-world.in
    ${CMAKE_BINARY_DIR}/launcher/varnholt-world @ONLY)

install(TARGETS varnholt-world RUNTIME DESTINATION ${VARNHOLT_INSTALL_PROGRAM_DIR})
install(PROGRAMS ${CMAKE_BINARY_DIR}/launcher/varnholt-world DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VARNHOLT_TEXTURE_FILES} DESTINATION ${VARNHOLT_INSTALL_DATA_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/tools/launcher/varnholt-world.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VARNHOLT_ICON_DIR}/varnholt-world.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${VARNHOLT_ICON_SIZES})
    install(FILES ${VARNHOLT_ICON_DIR}/varnholt-world-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME varnholt-world.png)
endforeach()

# The Debian package: cpack -G DEB in the build folder.
set(VARNHOLT_PACKAGE_CONTACT
    "Varnholt World maintainers <maintainers@users.noreply.c-seed-62de9a09.example>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_NAME varnholt-world)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VARNHOLT_PACKAGE_CONTACT})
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
# CPack's dependency scan needs dpkg-shlibdeps and the file utility.
find_program(VARNHOLT_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(VARNHOLT_FILE_UTILITY file)
if(VARNHOLT_DPKG_SHLIBDEPS AND VARNHOLT_FILE_UTILITY)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    # By hand, what the program links: FindOpenGL leaves OPENGL_gl_LIBRARY
    # empty when it takes the vendor-neutral libOpenGL and libGLX instead of
    # the legacy libGL.
    if(OPENGL_gl_LIBRARY)
        set(VARNHOLT_GL_DEPENDS "libgl1")
    else()
        set(VARNHOLT_GL_DEPENDS "libopengl0, libglx0, libgl1")
    endif()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "libglut3.12, libglu1-mesa | libglu1, ${VARNHOLT_GL_DEPENDS}, libstdc++6, libgcc-s1, libc6")
endif()
include(CPack)

# The package's contents and the launcher's layout in a test install
# (enable_testing has run in the top CMakeLists.txt).
if(VARNHOLT_TESTS)
    add_test(NAME package_contents
        COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package_test.sh
            ${CMAKE_BINARY_DIR} ${CMAKE_CPACK_COMMAND} ${CMAKE_COMMAND}
            ${CMAKE_INSTALL_BINDIR} ${VARNHOLT_INSTALL_PROGRAM_DIR} ${VARNHOLT_INSTALL_DATA_DIR}
            ${CMAKE_INSTALL_DATADIR})
    set_tests_properties(package_contents PROPERTIES TIMEOUT 300)
endif()
