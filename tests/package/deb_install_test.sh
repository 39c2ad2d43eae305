#!/usr/bin/env bash
# The .deb as a user gets it: built by CPack from this build tree, unpacked into a
# scratch root with dpkg -x, and run from there. Checks the installed programs'
# --version, a one-second UDP session of the installed ondrel-cli, the desktop entry,
# the AppStream metainfo, the man pages, the icons and the bash completion.
# usage: deb_install_test.sh BUILD_DIR VERSION
# Exit 77 (a skip) only when a tool it needs is not installed.
set -euo pipefail
build=$1
version=$2

for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli help2man; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (make deps installs it)"
    exit 77
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack did not build the package"; }
deb=$(ls "$scratch"/out/ondrel_*.deb 2>/dev/null | head -n 1 || true)
[ -n "$deb" ] || fail "no ondrel_*.deb in $scratch/out"

# The package's dependencies were computed from the binaries.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libqt6core6 libqt6widgets6 libqt6serialport6 libc6 qt6-qpa-plugins; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"

root=$scratch/root
dpkg -x "$deb" "$root"
for file in usr/bin/ondrel usr/bin/ondrel-cli \
            usr/share/man/man1/ondrel.1.gz usr/share/man/man1/ondrel-cli.1.gz \
            usr/share/applications/org.ondrel.Ondrel.desktop \
            usr/share/metainfo/org.ondrel.Ondrel.metainfo.xml \
            usr/share/icons/hicolor/scalable/apps/org.ondrel.Ondrel.svg \
            usr/share/icons/hicolor/48x48/apps/org.ondrel.Ondrel.png \
            usr/share/icons/hicolor/256x256/apps/org.ondrel.Ondrel.png \
            usr/share/bash-completion/completions/ondrel-cli; do
  [ -s "$root/$file" ] || fail "the package has no $file"
done

# Both programs tell the project's version.
for program in ondrel ondrel-cli; do
  said=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/$program" --version)
  [ "$said" = "ondrel $version" ] || fail "$program --version said '$said'"
done

# The man pages were made from the programs and name their options.
gzip -dc "$root/usr/share/man/man1/ondrel-cli.1.gz" | sed -n '/^\.SH NAME/{n;p;}' | grep -q '^ondrel-cli ' ||
  fail "ondrel-cli.1 is not named ondrel-cli"
gzip -dc "$root/usr/share/man/man1/ondrel-cli.1.gz" | grep -qF 'generate' || fail "ondrel-cli.1 lacks --generate"
gzip -dc "$root/usr/share/man/man1/ondrel.1.gz" | grep -qF 'reset\-settings' || fail "ondrel.1 lacks --reset-settings"

desktop-file-validate "$root/usr/share/applications/org.ondrel.Ondrel.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.ondrel.Ondrel.metainfo.xml" || fail "appstreamcli validate"

# The completion offers every page and every generator the installed program knows.
cli=$root/usr/bin/ondrel-cli
complete_words() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _ondrel_cli; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$root/usr/share/bash-completion/completions/ondrel-cli" "$@"
}
pages=$(complete_words ondrel-cli --page '')
page_error=$("$cli" --page no-such-page 2>&1 || true)
labels=$(sed -n 's/.*the pages are //p' <<<"$page_error" | tr ',' '\n' | sed 's/^ *//; s/ ([0-9]*)$//; s/ /\\ /g')
[ -n "$labels" ] || fail "ondrel-cli did not list its pages: $page_error"
while IFS= read -r label; do
  grep -qxF -- "$label" <<<"$pages" || fail "completion of --page lacks $label"
done <<<"$labels"
generators=$(complete_words ondrel-cli --generate '')
names=$("$cli" --generate list | sed -n 's/^  \([a-z][a-z-]*\)  .*/\1/p')
[ -n "$names" ] || fail "ondrel-cli --generate list named no generator"
for name in $names; do
  grep -qxF -- "$name" <<<"$generators" || fail "completion of --generate lacks $name"
done
# Captured first: grep -q leaves the pipe as soon as it matches, and under pipefail the
# writer's SIGPIPE would read as a failure.
options=$(complete_words ondrel-cli --ser)
grep -qxF -- '--serial' <<<"$options" || fail "completion of options"

# A one-second UDP session of the installed program: a datagram sent to it shows.
for attempt in 1 2 3; do
  port=$((20000 + RANDOM % 30000))
  out=$scratch/session-$attempt.json
  "$cli" --udp --port "$port" --seconds 1 --json >"$out" 2>&1 < <(sleep 3) &
  pid=$!
  opened=0
  for _ in $(seq 1 200); do  # up to 2 s for the port to open
    if grep -q '"status":"Open UDP Port' "$out"; then opened=1; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  if [ "$opened" = 1 ]; then
    printf 'Hello rig' >"/dev/udp/127.0.0.1/$port"
    wait "$pid" || fail "ondrel-cli --seconds 1 exited with $?"
    grep -q '"add":"Hello rig"' "$out" || { cat "$out"; fail "the datagram did not show"; }
    echo "PASS: $deb"
    exit 0
  fi
  wait "$pid" || true
done
cat "$out"
fail "the installed ondrel-cli did not open a UDP port"
