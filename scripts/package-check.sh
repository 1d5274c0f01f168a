#!/usr/bin/env bash
# Builds the Debian package as Debian builds its own (the compile and link flags of
# dpkg-buildflags with every hardening feature, no tests, the system's C++ run-time), checks it
# with lintian, installs it (with apt-get as root, else unpacked into a scratch root) and runs
# each installed command once, from where the package put it.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

fail() { echo "package-check: $*" >&2; exit 1; }

# CMake reads CXXFLAGS and LDFLAGS but not CPPFLAGS, so those go with the compile flags (as
# debhelper does). Fortify, stack protector, format checks, relro and bind now; PIE is the
# compiler's default.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS

# A fresh configuration, so that the flags above are the ones used. Finding GoogleTest or
# Google Benchmark is disabled to show that a build without testing needs neither.
build=build-package
rm -rf "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DLASERKIT_BENCH=OFF \
  -DLASERKIT_STATIC_CXX_RUNTIME=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON --no-warn-unused-cli \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=TRUE -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=TRUE > /dev/null
cmake --build "$build" -j"$(nproc)" > /dev/null

# Not one source compiled without fortify and the stack protector.
unprotected=$(grep '"command":' "$build/compile_commands.json" |
  grep -v -e '-D_FORTIFY_SOURCE=2 .*-fstack-protector-strong' \
    -e '-fstack-protector-strong .*-D_FORTIFY_SOURCE=2' || true)
[[ -z $unprotected ]] || fail "compiled without the hardening flags: $unprotected"

(cd "$build" && cpack -G DEB > /dev/null)
deb=$(ls "$top/$build"/laserkit_*.deb)
echo "package: ${deb#"$top"/}"

version=$(dpkg-deb -f "$deb" Version)
changelog_version=$(dpkg-parsechangelog -l packaging/changelog -S Version)
[[ $version == "$changelog_version" ]] ||
  fail "package version $version, but packaging/changelog's top entry is $changelog_version"

# lintian at its default level must report nothing. Of its informational tags, those that tell
# for certain that a binary lacks relro, bind now or PIE fail too; hardening-no-fortify-functions
# does not (it is also given when no call has a size known at compile time; the compile
# commands were checked above).
status=0
report=$(lintian --fail-on error,warning --display-info "$deb" 2>&1) || status=$?
[[ $status -eq 0 ]] || fail "lintian (status $status): $report"
problems=$(grep -E '^I: [^ ]+ hardening-no-(relro|bindnow|pie)' <<< "$report" || true)
[[ -z $problems ]] || fail "lintian: $problems"
echo "lintian: clean"

depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
[[ $depends == *libc6* ]] || fail "no dependency on libc6"
[[ $depends == *libncurses* || $depends == *libtinfo* ]] || fail "no dependency on ncurses"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/laserkit-package.XXXXXX")
installed_by_apt=no
cleanup() {
  cd "$top"
  rm -rf "$scratch"
  if [[ $installed_by_apt == yes ]]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q laserkit > /dev/null
  fi
}
trap cleanup EXIT

if [[ $(id -u) -eq 0 ]] && ! dpkg-query -W -f='${Status}' laserkit 2>/dev/null | grep -q "ok installed"; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" > /dev/null
  installed_by_apt=yes
  prefix=/usr
  echo "installed with apt-get"
else
  dpkg-deb -x "$deb" "$scratch/root"
  prefix=$scratch/root/usr
  echo "unpacked into a scratch root"
fi

for command in twoup ZENKO lpcopy VANDRELO zov TALMOR pclrender pclprinter; do
  [[ -x $prefix/bin/$command ]] || fail "$command is not installed"
  page=$prefix/share/man/man1/$command.1.gz
  [[ -f $page ]] || fail "no manual page for $command"
  warnings=$(zcat -f "$page" | groff -man -ww -z -Tutf8 2>&1)
  [[ -z $warnings ]] || fail "$page: $warnings"
done
for page in laserkit-cups laserkit-markers laserkit-printers; do
  [[ -f $prefix/share/man/man7/$page.7.gz ]] || fail "no manual page $page(7)"
done
# The print server's parts, where CUPS looks for them.
for name in twoup markers zov; do
  [[ -x $prefix/lib/cups/filter/laserkit-$name ]] || fail "CUPS filter laserkit-$name is not installed"
  [[ -f $prefix/share/ppd/laserkit/laserkit-$name.ppd ]] || fail "no PPD laserkit-$name.ppd"
done
for name in laserkit.types laserkit.convs; do
  [[ -f $prefix/share/cups/mime/$name ]] || fail "CUPS MIME file $name is not installed"
done
# The PDF folder's backend, which the scheduler runs as lp only when everyone may run it.
backend=$prefix/lib/cups/backend/laserkit-pdf
[[ -x $backend ]] || fail "CUPS backend laserkit-pdf is not installed"
[[ $(stat -c %a "$backend") == 755 ]] || fail "laserkit-pdf is not 0755: CUPS would run it as root"
[[ -f $prefix/share/ppd/laserkit/laserkit-pdf.ppd ]] || fail "no PPD laserkit-pdf.ppd"
"$backend" | grep -q '^file laserkit-pdf:/var/spool/laserkit-pdf ' ||
  fail "laserkit-pdf offers no device for lpinfo"
if [[ $installed_by_apt == yes ]]; then
  folder=$(stat -c '%U:%G %a' /var/spool/laserkit-pdf) || fail "the package made no PDF folder"
  [[ $folder == "lp:lp 2750" ]] || fail "the PDF folder is $folder, not lp:lp 2750"
fi
# The network printer's socket units, where systemd looks for a package's units.
for unit in pclprinter.socket pclprinter@.service; do
  [[ -f $prefix/lib/systemd/system/$unit ]] || fail "systemd unit $unit is not installed"
done
grep -q "^ExecStart=/usr/bin/pclprinter --inetd " "$prefix/lib/systemd/system/pclprinter@.service" ||
  fail "pclprinter@.service does not run /usr/bin/pclprinter --inetd"

cd "$scratch"
echo 123456789 | tr -d '\n' > check.txt
report=$("$prefix/bin/TALMOR" check.txt)
[[ $report == *FEE8* ]] || fail "TALMOR: unexpected report: $report"
echo "TALMOR: ok"

printf 'one\ntwo\n' > listing.txt
LPT1=$scratch/listing.pcl "$prefix/bin/twoup" listing.txt > /dev/null
[[ $(head -c 2 listing.pcl | od -An -c | tr -d ' ') == '033E' ]] || fail "twoup: no PCL job"
grep -q "two" listing.pcl || fail "twoup: text missing"
echo "twoup: ok"

"$prefix/bin/zov" "$top/samples/zov/sunrise.mac" picture.pcl > /dev/null
[[ $(tail -c 2 picture.pcl | od -An -c | tr -d ' ') == '033E' ]] || fail "zov: job does not end in a reset"
echo "zov: ok"

# A CUPS filter as the scheduler runs it: job id, user, title, copies, options, the job on
# standard input; one PAGE: line per sheet on standard error.
pages=$("$prefix/lib/cups/filter/laserkit-twoup" 1 user listing.txt 1 "" < listing.txt 2>&1 > filtered-listing.pcl)
[[ $pages == *"PAGE: 1 1"* ]] || fail "laserkit-twoup: no PAGE: line ($pages)"
grep -q "two" filtered-listing.pcl || fail "laserkit-twoup: text missing"
echo "CUPS filters: ok"

"$prefix/bin/pclrender" picture.pcl -o picture.pdf
[[ $(head -c 5 picture.pdf) == "%PDF-" ]] || fail "pclrender: no PDF"
echo "pclrender: ok"

mkdir filed
filed=$("$prefix/bin/pclprinter" --inetd --into filed --job-name check < picture.pcl 2>&1 > /dev/null)
[[ $filed == "pclprinter: filed filed/"*"-check.pdf (1 sheets)" ]] || fail "pclprinter: $filed"
echo "pclprinter: ok"

export ZENKO_RUNTIME_DIR=$scratch/runtime
mkdir -m 0700 "$ZENKO_RUNTIME_DIR"
before=$(pgrep -x ZENKO || true)
"$prefix/bin/ZENKO" | grep -q "Driver Installed and Active" || fail "ZENKO: not installed"
resident=$(comm -13 <(echo "$before" | sort) <(pgrep -x ZENKO | sort))
printf '|B|x|B|' | LPT1=$scratch/filtered.pcl "$prefix/bin/lpcopy"
grep -q "&a-8H" filtered.pcl || fail "lpcopy: not filtered"
"$prefix/bin/ZENKO" | grep -q "de-activated" || fail "ZENKO: not switched off"
rm -r "$ZENKO_RUNTIME_DIR"
for _ in $(seq 50); do
  alive=no
  for pid in $resident; do kill -0 "$pid" 2> /dev/null && alive=yes; done
  [[ $alive == no ]] && break
  sleep 0.1
done
[[ $alive == no ]] || fail "ZENKO: the resident copy did not end"
echo "ZENKO and lpcopy: ok"

message=$(timeout 10 "$prefix/bin/VANDRELO" < /dev/null 2>&1 || true)
[[ -n $message ]] || fail "VANDRELO: no message without a terminal"
echo "VANDRELO: ok ($message)"

echo "package check passed"
