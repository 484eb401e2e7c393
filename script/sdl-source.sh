# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Debian's own SDL source, through a private apt: its own source list,
# package lists and download cache under $apt, in a build script's cache
# folder outside the repository. The machine's apt sources are only read,
# never changed. Shared by script/windows and script/web. Source it, set
#   who   the script's name, for its messages
#   apt   the private apt's folder
# and call prepare_private_apt, then sdl_version and fetch_sdl_source.

# The machine's Debian suites, as deb-src entries: every enabled `deb` entry
# of its release, one-line or deb822, with its options and keys kept so
# that apt checks the source index's signature as it does the binary one.
write_source_entries() {
    local codename=$1
    local file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        awk -v codename="$codename" '
            $1 == "deb" {
                suite = ($2 ~ /^\[/) ? "" : $3
                for (i = 2; i <= NF; i++) if ($i ~ /\]$/) { suite = $(i + 2); break }
                if (index(suite, codename) == 1) { $1 = "deb-src"; print }
            }' "$file"
    done >"$apt/sources.list"
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk -v codename="$codename" '
            function flush() {
                if (types && enabled && suites) print text "\n"
                text = ""; types = 0; enabled = 1; suites = 0
            }
            BEGIN { enabled = 1 }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); next }
            /^Types:/ { types = ($0 ~ /[ \t]deb([ \t]|$)/); $0 = "Types: deb-src" }
            /^Enabled:/ { enabled = ($2 != "no") }
            /^Suites:/ { for (i = 2; i <= NF; i++) if (index($i, codename) == 1) suites = 1 }
            { text = text (text == "" ? "" : "\n") $0 }
            END { flush() }' "$file"
    done >"$apt/sources.list.d/kvelt.sources"
    if [ ! -s "$apt/sources.list" ] && [ ! -s "$apt/sources.list.d/kvelt.sources" ]; then
        echo "$who: no Debian $codename entry in the machine's apt sources to take SDL's source from" >&2
        exit 1
    fi
}

# A private apt: its own source list, package lists and download cache in
# the cache folder. The machine's update hooks are cleared: they refresh the
# machine's own indexes, which this does not touch.
apt_private() {
    local sandbox=()
    # As root apt downloads as its _apt user, who cannot reach a cache under
    # root's home; it then falls back to root and warns. Said here instead:
    # the signatures and hashes are checked either way.
    if [ "$(id -u)" -eq 0 ]; then
        sandbox=(-o APT::Sandbox::User=root)
    fi
    "$@" -c "$apt/apt.conf" "${sandbox[@]}" \
        -o "Dir::State=$apt/state" -o "Dir::Cache=$apt/cache" \
        -o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
}

prepare_private_apt() {
    mkdir -p "$apt/state/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d"
    cat >"$apt/apt.conf" <<'CONF'
#clear APT::Update::Pre-Invoke;
#clear APT::Update::Post-Invoke;
#clear APT::Update::Post-Invoke-Success;
CONF
    # shellcheck disable=SC1091
    write_source_entries "$(. /etc/os-release && echo "$VERSION_CODENAME")"
    # Fetched once, and again after a week so that a fixed SDL is picked up.
    if [ -z "$(find "$apt/state/lists" -maxdepth 1 -name '*Sources*' -mtime -7 -print -quit)" ]; then
        echo "$who: fetching the source index"
        apt_private apt-get update -qq
    fi
}

# The version of Debian's SDL source package that apt would fetch, read from
# the private index without downloading anything.
sdl_version() {
    local dsc
    dsc=$(apt_private apt-get source --print-uris -qq libsdl2 | awk '$2 ~ /\.dsc$/ { print $2; exit }')
    dsc=${dsc#libsdl2_}
    dsc=${dsc%.dsc}
    if ! [[ $dsc =~ ^[0-9A-Za-z.+~-]+$ ]]; then
        echo "$who: no usable version of the libsdl2 source package: '$dsc'" >&2
        exit 1
    fi
    echo "$dsc"
}

# Unpacks Debian's libsdl2 source of `version` into `folder` and prints the
# path of its tree.
fetch_sdl_source() {
    local version=$1 folder=$2
    (cd "$folder" && apt_private apt-get source -qq "libsdl2=$version" >/dev/null)
    find "$folder" -mindepth 1 -maxdepth 1 -type d -name 'libsdl2-*' -print -quit
}
