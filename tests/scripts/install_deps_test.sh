#!/usr/bin/env bash
# scripts/install-deps against stand-ins for apt-get, dpkg, dpkg-query and sudo on the PATH,
# which keep their state in a folder of the test's own (nothing is installed). The stand-in
# apt-get does what the real one does to a package's script where there is no terminal: it
# closes the descriptor of its status lines and runs the script on its own standard output.
#
#   1. A fresh install: the packages' scripts can write, their lines and apt's progress are
#      shown, the status is 0.
#   2. The same for a user, through sudo (which closes the descriptors from 3 up).
#   3. After an interrupted install (packages unpacked, not configured), which apt refuses
#      to install past: dpkg finishes it first, then apt installs what is missing.
#
#   install_deps_test.sh SOURCE_DIR
set -euo pipefail
install_deps=$(realpath "$1")/scripts/install-deps

work=$(mktemp -d "${TMPDIR:-/tmp}/4d-install-deps-XXXXXX")
trap 'rm -rf -- "$work"' EXIT
fake=$work/bin
mkdir "$fake"
export FAKE_STATE=$work/state
fail() { echo "FAILED: $*" >&2; exit 1; }

cat >"$fake/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "apt-get $*" >>"$FAKE_STATE/calls"
status_fd=""
for arg in "$@"; do
    case $arg in APT::Status-Fd=*) status_fd=${arg#APT::Status-Fd=} ;; esac
done
case " $* " in
    *" update "*) exit 0 ;;
    *" -s "*) echo "Inst fake-package (1 Debian:12 [amd64])"; exit 0 ;;
    *" --print-uris "*) echo "'http://deb.example/fake.deb' fake.deb 1000000 SHA256:0"; exit 0 ;;
esac
[ -n "$status_fd" ] || { echo "E: no status descriptor" >&2; exit 100; }
if grep -qvx installed "$FAKE_STATE/states"; then
    echo "E: dpkg was interrupted, you must manually run 'dpkg --configure -a' to correct the problem." >&2
    exit 100
fi
echo "pmstatus:fake-package:50:Installing fake-package" >&"$status_fd" ||
    { echo "E: the status descriptor $status_fd is not open" >&2; exit 100; }
# The package's script, with the status descriptor closed as apt closes it.
if ! (eval "exec $status_fd>&-"; echo "Setting up fake-package: its script writes") 2>/dev/null; then
    echo "fake-package.postinst: echo: I/O error" >&2
    exit 100
fi
touch "$FAKE_STATE/installed"
FAKE
cat >"$fake/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
case $* in
    *'db:Status-Status'*) cat "$FAKE_STATE/states" ;;
    *) [ -e "$FAKE_STATE/installed" ] && echo "install ok installed" || echo "unknown ok not-installed" ;;
esac
FAKE
cat >"$fake/dpkg" <<'FAKE'
#!/usr/bin/env bash
echo "dpkg $*" >>"$FAKE_STATE/calls"
[ "$*" = "--configure -a" ] || exit 2
echo installed >"$FAKE_STATE/states"
FAKE
# As sudo does, the descriptors from 3 up are closed.
cat >"$fake/sudo" <<'FAKE'
#!/usr/bin/env bash
exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-
exec "$@"
FAKE
# A user's number, for the run through sudo.
cat >"$fake/id" <<'FAKE'
#!/usr/bin/env bash
[ -n "${FAKE_USER:-}" ] && [ "$*" = "-u" ] && { echo 1000; exit 0; }
exec /usr/bin/id "$@"
FAKE
chmod +x "$fake"/*

# Runs install-deps with the given states of the installed packages; its status and lines
# in $work/status and $work/err.
run() {
    rm -rf "$FAKE_STATE"
    mkdir "$FAKE_STATE"
    printf '%s\n' "$@" >"$FAKE_STATE/states"
    : >"$FAKE_STATE/calls"
    local status=0
    PATH=$fake:$PATH "$install_deps" build </dev/null >"$work/out" 2>"$work/err" || status=$?
    echo "$status" >"$work/status"
}

for user in "" 1; do
    FAKE_USER=$user run installed installed
    as=${user:+"through sudo"}
    [ "$(cat "$work/status")" -eq 0 ] || fail "a fresh install ${as:-as root} failed: $(cat "$work/err")"
    grep -qx "Setting up fake-package: its script writes" "$work/err" ||
        fail "the package's script could not write: $(cat "$work/err")"
    grep -qx "install-deps:  50 % Installing fake-package" "$work/err" ||
        fail "apt's progress is not shown: $(cat "$work/err")"
    echo "fresh, ${as:-as root}: the package's script wrote, apt's progress was shown"
done

run installed unpacked half-configured
[ "$(cat "$work/status")" -eq 0 ] || fail "after an interrupted install: $(cat "$work/err")"
configure=$(grep -nx "dpkg --configure -a" "$FAKE_STATE/calls" | cut -d: -f1 | head -n 1)
install=$(grep -n "^apt-get install -y" "$FAKE_STATE/calls" | cut -d: -f1 | head -n 1)
[ -n "$configure" ] && [ -n "$install" ] && [ "$configure" -lt "$install" ] ||
    fail "dpkg did not finish the interrupted install before apt: $(cat "$FAKE_STATE/calls")"
echo "interrupted: dpkg finished it, then apt installed what was missing"
