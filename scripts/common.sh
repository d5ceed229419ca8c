# SPDX-License-Identifier: AGPL-3.0-or-later
# Shared set-up for scripts/run and scripts/test: packages, configure, build.
set -euo pipefail

QUILLARET_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

QUILLARET_PACKAGES=(
    build-essential cmake pkg-config ninja-build qtbase5-dev qtdeclarative5-dev qtdeclarative5-dev-tools
    libqt5svg5-dev qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-controls
    qml-module-qtquick-layouts qml-module-qtquick-dialogs qml-module-qtgraphicaleffects qml-module-qttest
    libgl1-mesa-dri libswe-dev fonts-font-awesome fonts-paratype fonts-liberation fonts-dejavu-core
    python3-fontforge xvfb xauth xdotool wmctrl openbox imagemagick libbenchmark-dev x11-utils
    tzdata python3 desktop-file-utils appstream curl python3-icalendar faketime iproute2
    scdoc appstream-util bash-completion zsh man-db
    libarchive-dev libsodium-dev libssl-dev python3-nacl
)

# Only for scripts/test --fuzz: libFuzzer needs clang; its runtime is merely recommended.
QUILLARET_FUZZ_PACKAGES=(clang libfuzzer-14-dev libclang-rt-14-dev)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs only what is missing, so a second run costs one dpkg query.
install_packages() {
    local missing=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get update -q
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
}

# The tests talk to servers on 127.0.0.1 and nothing else; a fresh network namespace
# (unshare -n) starts with its loopback interface down.
ensure_loopback() {
    if ip -o link show lo 2>/dev/null | grep -q '<[^>]*\bUP\b'; then
        return
    fi
    echo "Bringing up the loopback interface"
    as_root ip link set lo up
}

# configure_and_build BUILD_DIR [cmake options...]
configure_and_build() {
    local dir="$1"; shift
    # A folder configured before keeps its generator (it may be Makefiles); a new one gets Ninja.
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$QUILLARET_ROOT" -B "$dir" -G Ninja "$@"
    elif [ $# -gt 0 ]; then
        cmake "$dir" "$@" >/dev/null
    fi
    cmake --build "$dir" --parallel "$(nproc)"
}
