#!/bin/sh
# Installs the Debian packages that building, running and testing need.
# Quiet and without network access when everything is already there.
set -e

PACKAGES="cmake ninja-build g++ make pkg-config python3
libgtest-dev libgmock-dev libbenchmark-dev
libreadline-dev libncurses-dev libx11-dev libgl-dev libglx-dev
libgl1-mesa-dri libglx-mesa0
xvfb xauth x11-utils x11-apps xdotool xfonts-base xfonts-75dpi
tmux klayout python3-gdspy
libopengl-dev ghostscript netpbm netgen-lvs python3-numpy"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
SUDO=""
if [ "$(id -u)" != 0 ]; then
    SUDO=sudo
fi
export DEBIAN_FRONTEND=noninteractive
# apt's chatter (debconf's notes among it) is shown only when it fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# shellcheck disable=SC2086
if ! { $SUDO apt-get update -qq && $SUDO apt-get install -y -qq --no-install-recommends $missing; } >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi
