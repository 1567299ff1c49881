# Debian packages the project needs, and helpers that install the missing
# ones. Sourced by tools/start.sh, tools/test.sh, tools/screenshots.sh and
# tools/soak.sh. The build dependencies, the tests' own among them, are
# debian/control's Build-Depends, the one list; here is only what the tools
# and the tests use beyond a build.

# The package tests' tools: dpkg-buildpackage, lintian, file for the icons,
# desktop-file-validate, appstreamcli, and ImageMagick to read the screen.
testPackages="dpkg-dev lintian file desktop-file-utils appstream imagemagick"
# The second compiler: the clang preset builds the program and its model
# tests with it, against the same standard library as g++.
testPackages="$testPackages clang"
# A private X session of tools/x-session.sh (Xvfb with openbox), and what
# drives the program on it: the screenshots and the soak need these beyond
# a build.
sessionPackages="xvfb openbox x11-utils xdotool"
# The desktop matrix (tests/desktop): the desktops tools/x-session.sh
# starts, with D-Bus for the sessions that need it, Xephyr for two monitors,
# xhost to let the tests onto a Wayland compositor's XWayland, and wmctrl
# and xdotool to find and close windows. Its XTest and Xinerama headers are
# build dependencies.
desktopPackages="dbus-daemon dbus-x11 picom xcompmgr xfwm4 mutter metacity i3-wm fluxbox icewm weston xwayland
    twm awesome kwin-x11 enlightenment bspwm herbstluftwm jwm wmaker xfce4-session xfce4-panel
    lxsession lxpanel lxde-common openbox-lxde-session marco mate-settings-daemon-common sway xserver-xephyr
    matchbox-window-manager dwm subtle vtwm windowlab wm2
    x11-xserver-utils util-linux wmctrl xdotool"
# The keyboard table (tests/desktop/keyboard_test.cpp): setxkbmap and the
# layouts it sets; xmodmap, which moves the Alt keys to another modifier,
# is x11-xserver-utils'.
desktopPackages="$desktopPackages x11-xkb-utils xkb-data"

# missingPackages PACKAGE...: those of them not installed, each after a space.
missingPackages() {
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            printf ' %s' "$package"
    done
}

# installMissing PACKAGE...: apt-get as root; otherwise print the line to run.
installMissing() {
    local missing
    missing=$(missingPackages "$@")
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
    else
        echo "Some packages are missing. Install them with:"
        echo "  sudo apt-get install -y$missing"
        return 1
    fi
}

# buildDependencies [nocheck]: the package names in debian/control's
# Build-Depends, one a line; with nocheck, what building and running the
# program need: neither the tests' own nor debhelper, which only packaging
# uses. Run from the repository's top folder.
buildDependencies() {
    local profile=${1:-}
    sed -n '/^Build-Depends:/,/^[^ ]/p' debian/control | sed 's/^Build-Depends://' |
        tr ',' '\n' | sed 's/^ *//; s/ *$//' | grep -v '^$' | grep -v '^Standards-Version' |
        { if [ "$profile" = nocheck ]; then grep -v '<!nocheck>' | grep -v '^debhelper'; else cat; fi; } |
        sed 's/[ (<].*//'
}

# The compiler, and the build program of the presets' generator ("Unix
# Makefiles" in CMakePresets.json): cmake only recommends make, and where
# apt installs no recommendations a configured tree has nothing to build it.
buildTools="g++ make"

# installBuildDependencies [PROFILE]: debian/control's Build-Depends and the
# build tools; the nocheck profile leaves out what only the tests and the
# packaging need. Run from the repository's top folder.
installBuildDependencies() {
    local profile=""
    [ $# -gt 0 ] && profile="-P $1"
    if [ "$profile" = "-P nocheck" ]; then
        installMissing $buildTools $(buildDependencies nocheck)
        return
    fi
    # apt-get build-dep brings build-essential, the build tools among it;
    # dpkg-checkbuilddeps does not ask for them.
    if command -v dpkg-checkbuilddeps >/dev/null && [ -z "$(missingPackages $buildTools)" ] &&
        dpkg-checkbuilddeps $profile debian/control; then
        return 0
    fi
    if [ "$(id -u)" -eq 0 ]; then
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq $profile "$PWD"
    else
        echo "Some build dependencies are missing. Install them with:"
        echo "  sudo apt-get build-dep -y ${profile:+$profile }$PWD"
        return 1
    fi
}
