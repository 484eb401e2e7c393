# Shared by script/play and script/test: installs the Debian packages that
# are missing, as root or through sudo. Source it, then call
#   ensure_packages NAME...
ensure_packages() {
    local missing=()
    local name
    for name in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$name")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "These packages are missing and installing them needs root: ${missing[*]}" >&2
            return 1
        fi
        as_root=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    # Package lists are fetched once per machine, or when one is not found.
    if [ -z "$(ls -A /var/lib/apt/lists 2>/dev/null | grep -v lock)" ]; then
        "${as_root[@]}" apt-get update -qq
    fi
    if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
        "${as_root[@]}" apt-get update -qq
        "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# What building and running the game needs; a plain configure builds the
# unit tests too, so the test library is among them.
KVELT_BUILD_PACKAGES=(g++ cmake make pkg-config libsdl2-dev libgtest-dev)
# What the tests need besides: the benchmark library, a second
# compiler with its sanitizer and fuzzer runtimes, an X server to play on,
# and the tools that press keys, take screenshots and read sound.
KVELT_TEST_PACKAGES=(libbenchmark-dev clang libclang-rt-14-dev
    python3 xvfb xdotool x11-apps x11-utils imagemagick sox)
# What building and checking the Debian package needs besides: the
# dependency reader and the file-type probe that cpack calls, and the
# desktop entry's validator.
KVELT_PACKAGE_PACKAGES=(dpkg-dev file desktop-file-utils)
