#!/bin/sh
# Installs the Debian packages that building, the tests and the demo need,
# when any is missing. Run as root, or as a user who may use sudo; anyone
# else is told which packages to install. Quick when everything is there.
set -eu

# The one list. Building and tests: cmake g++ make ninja-build libgtest-dev.
# The demo's upload check and the adapter tests: the archivers and ClamAV,
# and bubblewrap, which confines them. unix2dos (dos2unix), which the
# message about LF line ends names, for the test that follows its advice.
# The bulletin page test: chromium and a monospace font. The benchmarks:
# python3 and GNU time. Fuzzing (make fuzz): clang and its libFuzzer runtime.
PACKAGES="
cmake g++ make ninja-build libgtest-dev
libc-bin
zip unzip arj lhasa nomarch arc clamav bubblewrap
dos2unix
chromium fonts-dejavu-core
python3 time
clang libclang-rt-14-dev
"

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing=
for package in $PACKAGES; do
    installed "$package" || missing="$missing $package"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=
elif command -v sudo >/dev/null 2>&1 && { [ -t 0 ] || sudo -n true 2>/dev/null; }; then
    as_root=sudo
else
    echo "korvex needs these Debian packages:$missing" >&2
    echo "install them with: sudo apt-get install --no-install-recommends$missing" >&2
    exit 1
fi

echo "installing:$missing"
export DEBIAN_FRONTEND=noninteractive
# Another apt-get may hold the lock for a while; wait for it.
$as_root apt-get -o DPkg::Lock::Timeout=600 update -q
# shellcheck disable=SC2086
$as_root apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends $missing
