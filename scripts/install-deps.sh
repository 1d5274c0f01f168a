#!/usr/bin/env bash
# Installs what the package needs to build, test and benchmark on Debian 12.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev   # tests and benchmarks
  libncurses-dev                               # the setup program's terminal
  libboost-dev                                 # the CRC benchmark's peer
  clang libclang-rt-14-dev                     # fuzz targets (libFuzzer)
  clang-tidy-14 clang-format-14                # the lint and the format check in scripts/test.sh
  netpbm                                       # independent MacPaint decoder in tests
  libcairo2-dev libfontconfig-dev              # pclrender draws PDF and PNG with them
  fonts-liberation2 fonts-dejavu-core          # pclrender's Courier and Line Printer faces
  poppler-utils                                # independent PDF reader in pclrender's tests
  ghostscript                                  # pclrender's benchmark peer
  python3 python3-crccheck                     # independent CRC in tests
  tmux                                         # drives the setup program in tests
  groff mandoc                                 # manual page lint
  enscript hyperfine                           # benchmark peers
  dpkg-dev file lintian                        # Debian package and its check
  cups cups-client cups-ipp-utils cups-ppdc    # print server queues: PPDs, a private cupsd in tests
)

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
