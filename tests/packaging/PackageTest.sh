#!/usr/bin/env bash
# The Debian package made from a build folder (cpack, no second build):
#   - its metadata and contents (dpkg-deb --info/--contents), the units, the
#     desktop entry and the manual pages;
#   - installed into a throwaway root with dpkg --root --force-script-chrootless,
#     so that the maintainer scripts run for real with DPKG_ROOT set; the
#     commands that would act on the running system (adduser, useradd, chown,
#     systemctl, deb-systemd-helper, ...) are stubs that record their arguments;
#   - the installed programs run (--version, the demo import of the installed
#     examples); a reinstall over itself keeps an edited configuration; a
#     removal keeps /var/lib/x27350, a purge removes it;
#   - lintian, when it is there.
# As root, everything that runs in the throwaway root runs as nobody (under
# fakeroot), so that a mistake in a maintainer script cannot reach the system.
#   PackageTest.sh BUILD_DIR
# Exit status 77: skipped (the reason is printed).
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

skip() {
    echo "Skipped: $*"
    exit 77
}
command -v dpkg-deb >/dev/null || skip "dpkg-deb is missing (no Debian package tools on this machine)"
for tool in cpack dpkg-shlibdeps fakeroot; do
    command -v "$tool" >/dev/null || skip "$tool is missing (scripts/install-deps.sh installs dpkg-dev and fakeroot)"
done

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
check() {  # check DESCRIPTION COMMAND...
    local what="$1"
    shift
    if "$@"; then echo "ok: $what"; else fail "$what"; fi
}

work=$(mktemp -d "${TMPDIR:-/tmp}/x27350-package-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"

# Run as nobody when root (and let nobody own the work folder); under fakeroot
# in either case, as dpkg and the maintainer scripts want root.
if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$work"
    as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"; }
else
    as_user() { "$@"; }
fi
as_user_sh() { as_user env -i PATH="$work/stubs:/usr/sbin:/usr/bin:/sbin:/bin" HOME="$work" LANG=C.UTF-8 "$@"; }

version=$("$build/x27350-cli" --version | sed -n 's/.* version \([^ ]*\) .*/\1/p')
arch=$(dpkg --print-architecture)
echo "Version $version, architecture $arch"

# ---------------------------------------------------------------- the package
as_user mkdir "$work/cpack"
if ! (cd "$work" && cpack -G DEB -B "$work/cpack" --config "$build/CPackConfig.cmake") >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack made no package"
    exit 1
fi
deb="$work/cpack/x27350_${version}_${arch}.deb"
[ -f "$deb" ] || { ls "$work/cpack"; fail "no package named x27350_${version}_${arch}.deb"; exit 1; }
chmod 0644 "$deb"

dpkg-deb --info "$deb" >"$work/info"
field() { dpkg-deb --field "$deb" "$1"; }
check "Package x27350" [ "$(field Package)" = x27350 ]
check "Version $version" [ "$(field Version)" = "$version" ]
check "Architecture $arch" [ "$(field Architecture)" = "$arch" ]
check "the changelog's newest entry is version $version" \
    [ "$(dpkg-parsechangelog -l "$source_dir/packaging/debian/changelog" -S Version)" = "$version" ]
depends=$(field Depends)
echo "Depends: $depends"
depends_on() { sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends" | grep -Fxq "$1"; }
for dep in unixodbc adduser libcurl4 libc6 libodbc2 libqt6widgets6 libstdc++6 libsystemd0; do
    check "Depends on $dep" depends_on "$dep"
done
check "Recommends odbc-postgresql" grep -q odbc-postgresql <<<"$(field Recommends)"
check "Recommends polkitd (it reads the rule for the group)" grep -q polkitd <<<"$(field Recommends)"
for script in postinst prerm postrm; do
    check "maintainer script $script" grep -q " $script " "$work/info"
done

dpkg-deb --contents "$deb" >"$work/contents"
has() {  # has MODE PATH: the package holds PATH (mode like -rwxr-xr-x), owned by root
    grep -Eq "^$1 root/root .* \./${2#/}$" "$work/contents"
}
for f in /usr/bin/x27350 /usr/bin/x27350-cli /usr/share/doc/x27350/examples/import-demo.sh; do
    check "$f, executable" has -rwxr-xr-x "$f"
done
for f in /usr/share/lintian/overrides/x27350 /lib/systemd/system/x27350.service /lib/systemd/system/x27350@.service \
    /usr/share/applications/x27350.desktop /usr/share/icons/hicolor/scalable/apps/x27350.svg \
    /usr/share/polkit-1/rules.d/50-x27350.rules \
    /usr/share/man/man1/x27350.1.gz /usr/share/man/man1/x27350-cli.1.gz \
    /usr/share/doc/x27350/copyright /usr/share/doc/x27350/changelog.gz \
    /usr/share/doc/x27350/examples/variables.csv /usr/share/doc/x27350/examples/settings.txt \
    /usr/share/doc/x27350/examples/data/plant_20240304.csv; do
    check "$f" has -rw-r--r-- "$f"
done
outside=$(awk '{print $6}' "$work/contents" |
    grep -Ev '^\./(usr/|lib/|lib/systemd/)?$|^\./usr/(bin|share)/|^\./lib/systemd/system/' || true)
check "nothing outside /usr/bin, /usr/share and /lib/systemd/system${outside:+: $outside}" [ -z "$outside" ]
check "every file owned by root" [ -z "$(awk '$2 != "root/root"' "$work/contents")" ]

# The files as shipped.
as_user mkdir "$work/x"
as_user dpkg-deb -x "$deb" "$work/x"
for unit in x27350.service x27350@.service; do
    check "$unit runs /usr/bin/x27350 NTSERVICE as x27350" \
        grep -qx 'ExecStart=/usr/bin/x27350 NTSERVICE' "$work/x/lib/systemd/system/$unit"
    check "$unit: no placeholder or /opt path left" \
        bash -c '! grep -v "^#" "$1" | grep -Eq "@BINDIR@|/opt/"' _ "$work/x/lib/systemd/system/$unit"
    # The service tells systemd when it is ready and feeds a watchdog.
    for line in Type=notify NotifyAccess=main WatchdogSec=10min Restart=on-failure; do
        check "$unit: $line" grep -qx "$line" "$work/x/lib/systemd/system/$unit"
    done
    # ... but not a start that failed for a reason no restart can mend (the
    # statuses themselves are checked against the program by the unit tests).
    check "$unit: RestartPreventExitStatus=1 2" grep -qx 'RestartPreventExitStatus=1 2' "$work/x/lib/systemd/system/$unit"
done
# systemd's own check of the units, offline (no manager needed): the program
# named in ExecStart is the package's, a template is checked as an instance.
if command -v systemd-analyze >/dev/null; then
    as_user mkdir "$work/units"
    for unit in x27350.service x27350@.service; do
        as_user sed "s|^ExecStart=/usr/bin/|ExecStart=$work/x/usr/bin/|" "$work/x/lib/systemd/system/$unit" \
            >"$work/units/${unit/@./@check.}"
    done
    check "systemd-analyze verify: the units are clean" as_user bash -c \
        'out=$(systemd-analyze verify --man=no "$@" 2>&1) && [ -z "$out" ] || { echo "$out" >&2; exit 1; }' _ \
        "$work/units/x27350.service" "$work/units/x27350@check.service"
fi
if command -v desktop-file-validate >/dev/null; then
    check "desktop-file-validate" desktop-file-validate "$work/x/usr/share/applications/x27350.desktop"
fi
check "the desktop entry starts the window program" grep -qx 'Exec=x27350' "$work/x/usr/share/applications/x27350.desktop"
check "the icon is SVG" grep -q '<svg' "$work/x/usr/share/icons/hicolor/scalable/apps/x27350.svg"

# The polkit rule, run in a JavaScript engine with polkit's objects stood in
# for: it parses, and it grants exactly start, stop and restart of the
# collector's units to the group x27350.
js=""
for engine in duk node; do command -v "$engine" >/dev/null && { js=$engine; break; }; done
if [ -n "$js" ]; then
    cat "$work/x/usr/share/polkit-1/rules.d/50-x27350.rules" - >"$work/rule-test.js" <<'EOF_JS'
;
function decide(id, unit, verb, groups) {
    var action = { id: id, lookup: function (k) { return k === "unit" ? unit : k === "verb" ? verb : undefined; } };
    var subject = { isInGroup: function (g) { return groups.indexOf(g) >= 0; } };
    return rules[0](action, subject) === "yes" ? "yes" : "-";
}
var cases = [
    ["x27350.service", "start", ["x27350"], "yes"],
    ["x27350.service", "stop", ["x27350"], "yes"],
    ["x27350.service", "restart", ["users", "x27350"], "yes"],
    ["x27350@plant2.service", "restart", ["x27350"], "yes"],
    ["x27350.service", "start", ["users"], "-"],
    ["x27350@plant2.service", "stop", [], "-"],
    ["x27350.service", "enable", ["x27350"], "-"],
    ["x27350.service", "freeze", ["x27350"], "-"],
    ["x27350.service", "kill", ["x27350"], "-"],
    ["ssh.service", "start", ["x27350"], "-"],
    ["x27350.socket", "start", ["x27350"], "-"],
    ["x27350@.service", "start", ["x27350"], "-"],
    ["x27350@a/b.service", "start", ["x27350"], "-"],
    ["x27350-evil.service", "start", ["x27350"], "-"],
    ["other@x27350.service", "start", ["x27350"], "-"],
];
var wrong = 0;
for (var i = 0; i < cases.length; i++) {
    var c = cases[i];
    var got = decide("org.freedesktop.systemd1.manage-units", c[0], c[1], c[2]);
    if (got !== c[3]) { print("rule: " + c[0] + " " + c[1] + " [" + c[2] + "] gave " + got); wrong++; }
}
if (decide("org.freedesktop.login1.reboot", "x27350.service", "start", ["x27350"]) !== "-") { print("rule: grants another action"); wrong++; }
if (rules.length !== 1) { print("rule: " + rules.length + " rules"); wrong++; }
print(wrong === 0 ? "RULE-OK" : "RULE-WRONG");
EOF_JS
    prelude='var rules = []; var polkit = { Result: { YES: "yes", NO: "no", NOT_HANDLED: null }, addRule: function (f) { rules.push(f); } };'
    if [ "$js" = node ]; then prelude="$prelude var print = console.log;"; fi
    printf '%s\n' "$prelude" | cat - "$work/rule-test.js" >"$work/rule-run.js"
    "$js" "$work/rule-run.js" >"$work/rule.out" 2>&1 || true
    cat "$work/rule.out"
    check "the polkit rule parses and grants start/stop/restart of x27350 units to the group only ($js)" \
        grep -qx RULE-OK "$work/rule.out"
else
    echo "no JavaScript engine (duk, node): the polkit rule was not evaluated"
fi

# The manual pages: free of groff warnings (as lintian looks for them), and
# every option of every --help in them.
for program in x27350 x27350-cli; do
    page="$work/x/usr/share/man/man1/$program.1.gz"
    man --warnings -E UTF-8 -l -Tutf8 -Z "$page" >/dev/null 2>"$work/man-warnings"
    MANWIDTH=200 man -E UTF-8 -l "$page" >"$work/$program.man" 2>/dev/null
    check "man $program: no groff warnings" bash -c '! [ -s "$1" ] || { cat "$1" >&2; exit 1; }' _ "$work/man-warnings"
    check "man $program: NAME and SYNOPSIS" bash -c 'grep -q "^NAME" "$1" && grep -q "^SYNOPSIS" "$1"' _ "$work/$program.man"
done
helps=("$build/x27350 --help" "$build/x27350-cli --help")
for command in config import read-source cloud "cloud login" "cloud plants" "cloud upload" "cloud set-password" \
    last-run "last-run set" protect status; do
    helps+=("$build/x27350-cli $command --help")
done
for help in "${helps[@]}"; do
    program=$(basename "${help%% *}")
    # shellcheck disable=SC2086
    for option in $($help | grep -Eo -- '--[a-z][a-z-]*' | sort -u); do
        grep -q -- "$option" "$work/$program.man" || fail "man $program lacks $option of '${help#"$build/"}'"
    done
    # shellcheck disable=SC2086
    for line in $($help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z-]*\) .*/\1/p'); do
        grep -q -- "$line" "$work/$program.man" || fail "man $program lacks the command $line"
    done
done
echo "ok: the manual pages hold every option of the programs' --help"

# ------------------------------------------------------ the throwaway root
root="$work/root"
as_user mkdir -p "$root/etc" "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
as_user sh -c 'printf "root:x:0:0:root:/root:/bin/bash\n" >"$1/etc/passwd"; printf "root:x:0:\n" >"$1/etc/group";
    : >"$1/var/lib/dpkg/status"; : >"$1/var/lib/dpkg/available"' _ "$root"

# Stubs: each records its arguments (and whether DPKG_ROOT was set) in calls.log.
as_user mkdir "$work/stubs"
calls="$work/calls.log"
as_user touch "$calls"
stub() {  # stub NAME BODY
    as_user sh -c 'cat >"$1"; chmod 0755 "$1"' _ "$work/stubs/$1" <<EOF
#!/bin/sh
printf '%s\n' "\${DPKG_ROOT:+[DPKG_ROOT=\$DPKG_ROOT] }$1 \$*" >>"$calls"
$2
EOF
}
# groupadd/useradd --prefix ROOT ... NAME: the group and the account go into
# ROOT's files (the group number 998, the user's 999 in the group 998).
stub groupadd 'prefix=""; while [ $# -gt 1 ]; do [ "$1" = --prefix ] && prefix=$2; shift; done
[ -n "$prefix" ] || exit 1
echo "$1:x:998:" >>"$prefix/etc/group"'
stub useradd 'prefix=""; while [ $# -gt 1 ]; do [ "$1" = --prefix ] && prefix=$2; shift; done
[ -n "$prefix" ] || exit 1
echo "$1:x:999:998::/var/lib/x27350:/usr/sbin/nologin" >>"$prefix/etc/passwd"'
stub chown 'exec /bin/chown "$@"'
# setpriv --reuid=UID ... -- COMMAND: COMMAND runs as who runs the test.
stub setpriv 'while [ $# -gt 0 ] && [ "$1" != -- ]; do shift; done; shift; exec "$@"'
stub deb-systemd-helper 'exec /usr/bin/deb-systemd-helper "$@"'
for name in adduser addgroup userdel deluser runuser getent systemctl deb-systemd-invoke; do
    stub "$name" 'exit 1'
done

# One fakeroot state for every dpkg run, as one system would keep its owners
# between two installs.
as_user touch "$work/fakeroot.state"
dpkg_root() {
    as_user_sh fakeroot -i "$work/fakeroot.state" -s "$work/fakeroot.state" dpkg --root="$root" --force-script-chrootless --force-not-root --force-depends \
        --force-unsafe-io --path-include='/usr/share/doc/x27350/*' --log="$work/dpkg.log" "$@"
}
status_of() { as_user_sh dpkg-query --root="$root" -W -f='${Status}' x27350 2>/dev/null || true; }
cli() { as_user_sh "$root/usr/bin/x27350-cli" "$@"; }
home="$root/var/lib/x27350"
calls_since() { tail -n +"$1" "$calls"; }
no_call() {  # no_call FROM PATTERN: no recorded call since line FROM matches PATTERN
    ! calls_since "$1" | grep -Eq "$2"
}

# Install.
echo "--- install"
if dpkg_root -i "$deb" >"$work/install.log" 2>&1; then echo "ok: dpkg -i"; else cat "$work/install.log"; fail "dpkg -i"; fi
check "installed" [ "$(status_of)" = "install ok installed" ]
cat "$calls"
check "the installed x27350-cli --version" [ "$(cli --version)" = "$("$build/x27350-cli" --version)" ]
window_help() { as_user_sh "$root/usr/bin/x27350" --help | grep -q "^Usage: x27350 "; }
check "the installed x27350 --help" window_help
check "system group x27350 made in the root, before the user" \
    grep -Fxq "[DPKG_ROOT=$root] groupadd --prefix $root --system x27350" "$calls"
check "user x27350 made in the root, a system user without login, in the group x27350" \
    grep -Eq "^\[DPKG_ROOT=$root\] useradd --prefix $root --system --gid x27350 --home-dir /var/lib/x27350 --no-create-home --shell /usr/sbin/nologin .*x27350$" "$calls"
check "x27350 in the root's passwd" grep -q '^x27350:' "$root/etc/passwd"
check "x27350 in the root's group" grep -q '^x27350:x:998:' "$root/etc/group"
check "/var/lib/x27350 exists, mode 2770 (set-group-id, nothing for others)" [ "$(stat -c %a "$home" 2>/dev/null)" = 2770 ]
check "/var/lib/x27350 given to x27350:x27350 (by number)" grep -Fxq "[DPKG_ROOT=$root] chown 999:998 $home" "$calls"
check "the first configuration written as x27350" grep -Fxq \
    "[DPKG_ROOT=$root] setpriv --reuid=999 --regid=998 --clear-groups -- $root/usr/bin/x27350-cli --home $home config OPTIONS\\INSTANCE_SERVICE_NAME=x27350" \
    "$calls"
check "the first configuration: 0660, nothing for others" [ "$(stat -c %a "$home/x27350.xml" 2>/dev/null)" = 660 ]
check "the first configuration names the unit" [ "$(cli --home "$home" config 'OPTIONS\INSTANCE_SERVICE_NAME')" = x27350 ]
check "nothing acts on the running system (adduser, addgroup, runuser, getent, systemctl, deb-systemd-invoke)" \
    no_call 1 '(^|\] )(adduser|addgroup|runuser|getent|systemctl|deb-systemd-invoke) '
check "every deb-systemd-helper call with DPKG_ROOT" no_call 1 '^deb-systemd-helper '
check "the service is not enabled" no_call 1 'deb-systemd-helper enable'
check "no enablement link" [ -z "$(find "$root/etc" -name 'x27350*.service' 2>/dev/null)" ]

# The demo of the installed examples, and the same from the source tree with
# the build folder's program: the same values.
echo "--- demo"
if as_user_sh X27350_CLI="$root/usr/bin/x27350-cli" sh "$root/usr/share/doc/x27350/examples/import-demo.sh" \
    "$work/demo" >"$work/demo.txt" 2>&1; then
    echo "ok: the demo import of the installed examples"
else
    tail -n 20 "$work/demo.txt"
    fail "the demo import of the installed examples"
fi
X27350_CLI="$build/x27350-cli" sh "$source_dir/samples/demo/import-demo.sh" "$work/demo-build" >/dev/null 2>&1 || true
installed_out=$(ls "$work"/demo/output/*.csv 2>/dev/null | head -n 1)
build_out=$(ls "$work"/demo-build/output/*.csv 2>/dev/null | head -n 1)
wrote_values() { [ -n "$installed_out" ] && [ "$(wc -l <"$installed_out")" -gt 100 ]; }
check "the demo wrote values" wrote_values
check "the installed demo's values are the build's" cmp -s "$installed_out" "$build_out"

# The service's folder as members of its group and others meet it: accounts
# made for the test on this machine (removed again), the folder given to them
# as the package gives it to x27350:x27350, the installed programs run as each.
echo "--- the group's members and others"
if [ "$(id -u)" -eq 0 ] && command -v useradd >/dev/null && command -v setpriv >/dev/null; then
    grp=x27350test
    member=x27350test-member
    outsider=x27350test-other
    service=x27350test-service
    drop_accounts() {
        for u in $member $outsider $service; do userdel "$u" >/dev/null 2>&1 || true; done
        groupdel "$grp" >/dev/null 2>&1 || true
    }
    drop_accounts
    trap 'drop_accounts; rm -rf "$work"' EXIT
    groupadd --system "$grp"
    useradd --system --no-create-home --gid "$grp" --shell /usr/sbin/nologin "$service"
    useradd --system --no-create-home --groups "$grp" --shell /usr/sbin/nologin "$member"
    useradd --system --no-create-home --shell /usr/sbin/nologin "$outsider"
    shared=$(cp -a "$home" "$work/shared" && echo "$work/shared")
    chown -R "$service:$grp" "$shared"
    as_account() {  # as_account USER COMMAND...: a login's groups, umask 022, no environment of ours
        local who=$1
        shift
        (umask 022 && setpriv --reuid="$who" --regid="$(id -g "$who")" --init-groups -- \
            env -i PATH=/usr/bin:/bin HOME=/nonexistent LANG=C.UTF-8 "$@")
    }
    icli() { local who=$1; shift; as_account "$who" "$root/usr/bin/x27350-cli" --home "$shared" "$@"; }
    data="$root/usr/share/doc/x27350/examples/data"
    settings=()
    while IFS= read -r line; do
        case "$line" in '' | '#'*) continue ;; esac
        settings+=("${line//\{HOME\}/$shared}")
    done <"$root/usr/share/doc/x27350/examples/settings.txt"
    # The installed examples: the variable list and the data files where the package put them.
    settings+=("CSV\CSV_IN_PATH=$root/usr/share/doc/x27350/examples/" "X27350\SOURCE_DATA_PATH=$data"
        "CSV\CSV_OUT_PATH=$work/member-out/")
    mkdir "$work/member-out"
    chmod 0777 "$work/member-out"
    if icli "$member" config "${settings[@]}" >"$work/member-config.txt" 2>&1; then
        echo "ok: a member changes the service's configuration"
    else
        cat "$work/member-config.txt"
        fail "a member changes the service's configuration"
    fi
    if icli "$member" import --from "2024-03-04 00:00" --to "2024-03-05 00:00" >"$work/member-import.txt" 2>&1; then
        echo "ok: a member imports on the service's folder"
    else
        tail -n 5 "$work/member-import.txt"
        fail "a member imports on the service's folder"
    fi
    check "a member reads the service's status and log" \
        bash -c '"$@" >"$0" 2>&1; [ $? -ne 2 ] && grep -q "^Service " "$0"' "$work/member-status.txt" \
        setpriv --reuid="$member" --regid="$(id -g "$member")" --init-groups -- env -i PATH=/usr/bin:/bin \
        "$root/usr/bin/x27350-cli" --home "$shared" status
    # What the programs wrote there: the group's, read and write; nothing for others.
    modes_ok=yes
    while IFS= read -r f; do
        [ -n "$f" ] || continue
        if [ -f "$f" ]; then want="660 $grp"; else want="2770 $grp"; fi
        got=$(stat -c "%a %G" "$f")
        [ "$got" = "$want" ] || { echo "  $f: $got, not $want"; modes_ok=no; }
    done <<<"$(find "$shared" -maxdepth 2 \( -name 'x27350.xml' -o -name 'x27350.lock' -o -name 'x27350.log_handle' \
        -o -name '*.log' -o -type d -name log \))"
    check "configuration, lock, log handle and logs: group read/write, nothing for others" [ "$modes_ok" = yes ]
    check "no file in the service's folder readable by others" \
        [ -z "$(find "$shared" -maxdepth 2 \( -name 'x27350*' -o -name '*.log' \) -perm /o=rwx)" ]
    check "the service user reads what the member wrote" \
        bash -c '[ "$("$@")" = 1 ]' _ setpriv --reuid="$service" --regid="$grp" --init-groups -- env -i PATH=/usr/bin:/bin \
        "$root/usr/bin/x27350-cli" --home "$shared" config 'OPTIONS\LOG_VERBOSITY'
    for command in "config OPTIONS\\LOG_VERBOSITY=1" "import" "status"; do
        # shellcheck disable=SC2086
        icli "$outsider" $command >"$work/outsider.txt" 2>&1 && code=0 || code=$?
        refused() {
            [ "$code" -eq 2 ] && grep -Fq "$shared" "$work/outsider.txt" && grep -Fq "group $grp" "$work/outsider.txt" &&
                grep -Fq "sudo adduser $outsider $grp" "$work/outsider.txt"
        }
        check "someone outside the group is refused '$command' (exit 2, the folder, the group, the command that adds them)" refused ||
            cat "$work/outsider.txt"
    done
    check "the outsider changed nothing" [ "$(icli "$member" config 'OPTIONS\LOG_VERBOSITY')" = 1 ]
else
    echo "not root (or no useradd/setpriv): the group's members and others were not tried"
fi

# An administrator's configuration, then the package installed over itself.
echo "--- reinstall over itself"
cli --home "$home" config 'OPTIONS\LOG_VERBOSITY=5' 'OPTIONS\INSTANCE_SERVICE_NAME=collector-a' >/dev/null
as_user_sh fakeroot -i "$work/fakeroot.state" -s "$work/fakeroot.state" sh -c 'echo "kept" >"$1/log/admin-note.txt"' _ "$home"
before=$(sha256sum <"$home/x27350.xml")
mark=$(($(wc -l <"$calls") + 1))
if dpkg_root -i "$deb" >"$work/upgrade.log" 2>&1; then echo "ok: dpkg -i over itself"; else cat "$work/upgrade.log"; fail "dpkg -i over itself"; fi
calls_since "$mark"
check "the edited configuration is untouched" [ "$(sha256sum <"$home/x27350.xml")" = "$before" ]
check "the edited service name kept" [ "$(cli --home "$home" config 'OPTIONS\INSTANCE_SERVICE_NAME')" = collector-a ]
check "the log folder's files kept" [ -f "$home/log/admin-note.txt" ]
check "no second user or group, no ownership change, no configuration written" no_call "$mark" '(groupadd|useradd|chown|setpriv) '
check "still not enabled" no_call "$mark" 'deb-systemd-helper enable'

# The earlier packages' layout (the folder 0750, the configuration the
# user's alone) is opened to the group by the next install, as the user.
echo "--- upgrade from the layout without the group"
as_user_sh fakeroot -i "$work/fakeroot.state" -s "$work/fakeroot.state" \
    sh -c 'chmod 00750 "$1" && chmod 0600 "$1/x27350.xml" && chmod 0644 "$1"/log/*.log' _ "$home"
mark=$(($(wc -l <"$calls") + 1))
if dpkg_root -i "$deb" >"$work/upgrade2.log" 2>&1; then echo "ok: dpkg -i"; else cat "$work/upgrade2.log"; fail "dpkg -i"; fi
check "opened to the group as the user x27350" grep -q "^\[DPKG_ROOT=$root\] setpriv --reuid=999 --regid=998 --clear-groups -- sh -c" "$calls"
opened() {
    [ "$(stat -c %a "$home" | sed 's/^2//')" = 770 ] && [ "$(stat -c %a "$home/x27350.xml")" = 660 ] &&
        [ -z "$(find "$home/log" -name '*.log' ! -perm -g=rw)" ] && [ -z "$(find "$home/log" -name '*.log' -perm /o=rwx)" ]
}
check "the folder 2770, the configuration and the logs 0660" opened
check "the configuration itself untouched" [ "$(sha256sum <"$home/x27350.xml")" = "$before" ]

# Removal keeps the program folder; purge removes it. Before, a further
# collector as an administrator sets it up: its folder, and its unit enabled
# (the link systemctl enable makes), next to another package's link.
echo "--- remove"
# Made in the fakeroot session that dpkg uses: an entry of its state for an
# inode that the system has since given to a new file would show that file
# with the old one's type and owner.
as_user_sh fakeroot -i "$work/fakeroot.state" -s "$work/fakeroot.state" sh -c 'mkdir -m 0750 "$1/var/lib/x27350/plant2" && mkdir -p "$1/etc/systemd/system/multi-user.target.wants" &&
    ln -s /lib/systemd/system/x27350@.service "$1/etc/systemd/system/multi-user.target.wants/x27350@plant2.service" &&
    ln -s /lib/systemd/system/other.service "$1/etc/systemd/system/multi-user.target.wants/other.service"' _ "$root"
if dpkg_root -r x27350 >"$work/remove.log" 2>&1; then echo "ok: dpkg -r"; else cat "$work/remove.log"; fail "dpkg -r"; fi
check "removed, configuration files kept" [ "$(status_of)" = "deinstall ok config-files" ]
programs_gone() { [ ! -e "$root/usr/bin/x27350-cli" ] && [ ! -e "$root/lib/systemd/system/x27350.service" ]; }
check "the programs are gone" programs_gone
check "/var/lib/x27350 kept with its configuration" [ "$(sha256sum <"$home/x27350.xml")" = "$before" ]
check "the session logs kept" [ -f "$home/log/admin-note.txt" ]
check "the further collector's folder kept" [ -d "$home/plant2" ]
echo "--- purge"
mark=$(($(wc -l <"$calls") + 1))
if dpkg_root -P x27350 >"$work/purge.log" 2>&1; then echo "ok: dpkg -P"; else cat "$work/purge.log"; fail "dpkg -P"; fi
calls_since "$mark"
check "purged" [ -z "$(status_of | grep -v 'not-installed')" ]
check "/var/lib/x27350 removed" [ ! -e "$home" ]
check "deb-systemd-helper's record of the unit purged" grep -Fq "[DPKG_ROOT=$root] deb-systemd-helper purge x27350.service" "$calls"
check "the user x27350 stays (see postrm)" grep -q '^x27350:' "$root/etc/passwd"
check "the enablement link of x27350@plant2 removed" [ ! -L "$root/etc/systemd/system/multi-user.target.wants/x27350@plant2.service" ]
check "another package's link left alone" [ -L "$root/etc/systemd/system/multi-user.target.wants/other.service" ]
check "nothing acted on the running system" no_call 1 '(^|\] )(adduser|addgroup|deluser|userdel|runuser|getent|systemctl|deb-systemd-invoke) '
check "no file of the package left in the root" \
    [ -z "$(find "$root/usr" "$root/lib" -type f 2>/dev/null | head -n 3)" ]

# ------------------------------------------------------------------ lintian
if command -v lintian >/dev/null; then
    echo "--- lintian"
    as_user_sh lintian --info --pedantic --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || true
    cat "$work/lintian.txt"
    check "lintian: no errors or warnings" bash -c '! grep -Eq "^[EW]: " "$1"' _ "$work/lintian.txt"
    check "lintian: every override used" bash -c '! grep -q "unused-override" "$1"' _ "$work/lintian.txt"
else
    echo "lintian is not installed: not run"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "The package passed every check."
