# Debian packages the project needs, and a helper that installs the missing
# ones. Sourced by tools/start.sh and tools/test.sh.

# The build: the compiler, CMake, the GL, GLU and freeglut headers, Mesa's
# drivers, and rsvg-convert for the icon.
buildPackages="g++ make cmake pkg-config libglut-dev libglu1-mesa-dev libgl-dev libgl1-mesa-dri libx11-dev librsvg2-bin"
# The tests and the soak: GoogleTest; the X session (Xvfb, openbox, xdpyinfo
# and xprop) and the input and window tools; and the package test's tools:
# dpkg-shlibdeps and file for the dependency scan, dpkg-parsechangelog,
# lintian, desktop-file-validate and appstreamcli.
testPackages="libgtest-dev xvfb openbox x11-utils xdotool wmctrl dpkg-dev file lintian desktop-file-utils appstream"
# The desktop matrix (tests/desktop): XTest for its input, and the desktops
# tools/x-session.sh starts, with D-Bus for mutter, metacity and xfwm4.
desktopPackages="libxtst-dev dbus-daemon dbus-x11 picom xcompmgr xfwm4 mutter metacity i3-wm fluxbox icewm weston xwayland"

# installMissing PACKAGE...: apt-get as root; otherwise print the line to run.
installMissing() {
    local missing=""
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing="$missing $package"
    done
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
