# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# The package lists at the end are read by the scripts that source this.
# shellcheck disable=SC2034
# Shared by script/play, script/test and script/package: installs the Debian
# packages that are missing, as root or through sudo. Source it, then call
#   ensure_packages NAME...

# Whether apt has package lists to install from. An emptied lists folder
# still holds lock, partial/ and auxfiles/, so look for the lists
# themselves (compressed, where apt is set to keep them so).
have_package_lists() {
    local list
    for list in /var/lib/apt/lists/*_Packages /var/lib/apt/lists/*_Packages.*; do
        [ -e "$list" ] && return 0
    done
    return 1
}

# Runs apt-get with dpkg's progress, hundreds of lines on a first run, sent
# to a log; on failure the log's last lines are shown and the log kept.
# Runs through the as_root prefix of ensure_packages, its caller.
quiet_apt_get() {
    local log
    log=$(mktemp -t kvelt-apt.XXXXXX)
    if "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@" >"$log" 2>&1; then
        rm -f "$log"
        return 0
    fi
    echo "apt-get $1 failed; the last lines of its log ($log):" >&2
    tail -n 20 "$log" >&2
    return 1
}

# The names that installed packages answer to: their own and the ones they
# provide. sdl2-compat's libsdl2-compat-dev provides libsdl2-dev, and
# installing libsdl2-dev over it would take sdl2-compat away from every
# other program on the machine.
installed_names() {
    dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Provides}\n' 2>/dev/null |
        awk '$1 == "ii" {
                 print $2
                 for (i = 3; i <= NF; i++) {
                     sub(/,$/, "", $i)
                     if ($i !~ /^\(/ && $i !~ /\)$/) print $i
                 }
             }'
}

ensure_packages() {
    local missing=()
    local name
    local -A installed=()
    while read -r name; do
        installed[$name]=1
    done < <(installed_names)
    for name in "$@"; do
        [ -n "${installed[$name]:-}" ] || missing+=("$name")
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
    if ! have_package_lists; then
        quiet_apt_get update || return 1
    fi
    local install=(install -y --no-install-recommends -o DPkg::Lock::Timeout=300 "${missing[@]}")
    if ! quiet_apt_get "${install[@]}"; then
        echo "Fetching the package lists again and retrying." >&2
        quiet_apt_get update || return 1
        quiet_apt_get "${install[@]}" || return 1
    fi
}

# The Debian archive this machine installs from: the first source of the
# main archive, in deb822 or one-line form, not the security archive.
machine_mirror() {
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk '/^[ \t]*$/ { types = uri = suites = ""; next }
             /^Types:/ { types = $0 } /^URIs:/ { uri = $2 } /^Suites:/ { suites = $0 }
             types ~ /[ \t]deb([ \t]|$)/ && uri != "" && suites != "" && suites !~ /-security/ {
                 print uri; exit
             }' "$file"
    done
    { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } |
        awk '$1 == "deb" && $0 !~ /-security/ {
                 for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/) { print $i; exit }
             }'
}
# What building and running the game needs; the backend calls Xlib and the
# Wayland client library for what SDL does not offer (SDL 2's development
# package brings their headers, sdl2-compat's does not); the build-time
# icon writer deflates through zlib.
KVELT_BUILD_PACKAGES=(g++ cmake make pkg-config libsdl2-dev libx11-dev libxss-dev libwayland-dev zlib1g-dev)
# What the tests need besides: the test and benchmark libraries, a second
# compiler with its sanitizer and fuzzer runtimes, an X server to play on,
# the tools that press keys, take screenshots, set X resources and read
# sound, a sound server to play through, kill and start again (PipeWire with
# its session manager and PulseAudio server, on a D-Bus session bus of its
# own), a FUSE file system that hangs, a window manager with its remote
# control, keyboard layouts, XTEST to press keys by their place on the
# keyboard, the screen-saver extension's client, the X protocol library the
# outside measure (bench/outside/run) watches the screen through; and to nest
# on the X server, a resizable one, and a Wayland compositor with XWayland;
# GNOME Shell, to play under Debian's default desktop; strace to count the
# threads and connects a run starts; sway with wtype and grim for a Wayland
# seat whose keyboard comes and goes; KWin, to play under KDE Plasma's
# compositor, with the description of its fake-input protocol, which the
# tests' key client is built from.
KVELT_TEST_PACKAGES=(libgtest-dev libbenchmark-dev clang libclang-rt-dev
    python3 xvfb xdotool x11-apps x11-utils x11-xserver-utils imagemagick sox
    pipewire pipewire-bin pipewire-pulse wireplumber pulseaudio-utils dbus-daemon
    fuse3 python3-fuse openbox wmctrl x11-xkb-utils libxtst6 libxss1 python3-xlib xserver-xephyr weston xwayland
    gnome-shell strace sway wtype grim kwin-wayland plasma-wayland-protocols)
# What building and checking the Debian package needs besides: Debian's
# package build tools (debhelper), GoogleTest for the unit tests the build
# runs, the package checker, the validators of the software-centre entry
# and the desktop entry, the licence reader debian/copyright is checked
# against, and the runners of the package's own tests and of its install,
# upgrade and purge in a chroot (with debootstrap, which Debian 13's
# piuparts only recommends).
KVELT_PACKAGE_PACKAGES=(build-essential dpkg-dev debhelper libgtest-dev lintian appstream
    desktop-file-utils licensecheck autopkgtest piuparts debootstrap)
# What script/windows needs besides: the cross compiler and Wine to run
# the result, apt-get source's unpacker (dpkg-source), and the archivers
# for the zip.
KVELT_WINDOWS_PACKAGES=(cmake make g++ mingw-w64 wine wine64 dpkg-dev zip unzip)
# What the Debian 13 root of the tests (tests/distros/run) needs besides:
# the tool that makes it.
KVELT_DISTROS_PACKAGES=(debootstrap)
# What script/tsan-sdl needs to build SDL with ThreadSanitizer from
# Debian's source: what Debian builds it against (libsdl2-dev brings the
# rest of it), apt-get source's unpacker (dpkg-source).
KVELT_TSAN_PACKAGES=(cmake make gcc libsdl2-dev libpipewire-0.3-dev dpkg-dev)
# What script/web needs besides: the emscripten compiler (with its node),
# cmake to build the game with it, g++ for the build-time generators, and
# the archivers for the zip.
KVELT_WEB_PACKAGES=(emscripten cmake make g++ zip unzip)
# What the browser tests need besides: the three engines (Chromium, driven
# headless over its DevTools protocol; Firefox ESR over Marionette; WebKitGTK
# through its WebDriver server and MiniBrowser), ImageMagick to read their
# screenshots, an X server for Firefox and WebKit with the tools that send
# real input (keys by their place, through XTEST), set keyboard layouts and
# read the screen, and a private sound server (PipeWire with its
# session manager and PulseAudio server, on a D-Bus session bus of its own),
# without which Firefox's audio context never resumes.
KVELT_WEB_TEST_PACKAGES=(chromium firefox-esr webkit2gtk-driver imagemagick
    xvfb xdotool x11-apps x11-utils x11-xkb-utils libxtst6
    pipewire pipewire-bin pipewire-pulse wireplumber pulseaudio-utils dbus-daemon)
