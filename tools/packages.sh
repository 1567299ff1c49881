# Debian packages the project needs, and a helper that installs the missing
# ones. Sourced by tools/start.sh and tools/test.sh.

buildPackages="g++ make cmake pkg-config freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev libgl1-mesa-dri libx11-dev libgtest-dev"
testPackages="xvfb openbox xdotool x11-utils dpkg-dev"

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
