#!/usr/bin/env bash
# Installs the Debian 12 packages that building and running the programs need; with --test also
# those that the tests, the lint, the fuzz targets, the benchmarks and the package check need.
set -euo pipefail

usage="Usage: scripts/install-deps.sh [--test]"
packages=(
  cmake g++ make pkg-config
  libncurses-dev                               # the setup program's terminal
  libcairo2-dev libfontconfig-dev              # pclrender draws PDF and PNG with them
  fonts-liberation2 fonts-dejavu-core          # pclrender's Courier and Line Printer faces
  hershey-fonts-data                           # pclrender's HP-GL/2 stick font, built in
  fonts-urw-base35                             # pclrender's symbols where those faces lack them
  cups-ppdc                                    # compiles the print server queues' PPDs
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev   # tests and benchmarks
  libboost-dev                                 # the CRC benchmark's peer
  clang libclang-rt-14-dev                     # fuzz targets (libFuzzer)
  clang-tidy-14 clang-format-14                # the lint and the format check in scripts/test.sh
  netpbm                                       # independent MacPaint decoder in tests
  poppler-utils                                # independent PDF reader in pclrender's tests
  ghostscript                                  # pclrender's benchmark peer
  python3 python3-crccheck                     # independent CRC in tests
  tmux                                         # drives the setup program in tests
  groff mandoc                                 # manual page lint
  enscript hyperfine                           # benchmark peers
  plotutils                                    # HP-GL/2 plots for pclrender's benchmark
  dpkg-dev file lintian                        # Debian package and its check
  cups cups-client cups-ipp-utils              # print server queues: a private cupsd in tests
  rlpr                                         # an LPD client, for the PDF folder through cups-lpd
  netcat-openbsd                               # a raw client of pclprinter's port in its tests
)
case $# in
  0) ;;
  1) [ "$1" = --test ] || { echo "$usage" >&2; exit 2; }
     packages+=("${test_packages[@]}") ;;
  *) echo "$usage" >&2; exit 2 ;;
esac

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
