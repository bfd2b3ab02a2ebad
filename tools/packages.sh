# The Debian packages the editor needs, and the one way ./run and ./test install them. Sourced by
# both; not a command of its own.

# Building and starting the editor, with the fonts its dialogs offer.
program_packages=(qt6-base-dev qt6-base-dev-tools libgl-dev libx11-dev libicu-dev fonts-liberation2 fonts-dejavu-core
    fonts-wine fonts-noto-core fonts-comic-neue fonts-urw-base35
    cmake g++ make)

# Everything the test run adds: a virtual X server and a window manager, the tools that drive and
# photograph the program, the benchmark library, the format check and the compiler cache.
test_packages=(openbox xvfb xdotool x11-utils imagemagick poppler-utils desktop-file-utils libbenchmark-dev
    xclip clang-format ccache)
# A screen reader's side of the text box: the accessibility bus and its Python bindings.
test_packages+=(dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0)
# A Wayland session for the end-to-end run under a compositor.
test_packages+=(weston xwayland qt6-wayland)
# The Debian package: made with cpack, its libraries found by dpkg-shlibdeps, checked by lintian,
# and its desktop entry looked up for plain text as a file manager would.
test_packages+=(dpkg-dev lintian libglib2.0-bin)

# The fuzz targets are built with clang and libFuzzer.
fuzz_packages=(clang libclang-rt-14-dev)

# Asks apt only for the packages that are not installed yet.
install_missing()
{
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null | grep -q '^ii' || missing+=("$package")
    done
    [ "${#missing[@]}" -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Please install as root: ${missing[*]}" >&2; exit 1; }
        as_root=(sudo)
    fi
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}
