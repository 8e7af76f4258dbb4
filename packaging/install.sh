#!/usr/bin/env bash
# Installs the built programs and the service:
#   /opt/x27350/bin/x27350, /opt/x27350/bin/x27350-cli   programs
#   /var/lib/x27350/                                     program folder: x27350.xml, log/, x27350.log_handle
#   /etc/systemd/system/x27350.service                   the unit (user x27350)
#   /etc/systemd/system/x27350@.service                  one unit per further collector (x27350@NAME,
#                                                        program folder /var/lib/x27350/NAME)
# Run from the repository after a build:  sudo bash packaging/install.sh [BUILD_DIR] [--instance NAME]
# --instance NAME also lays out the program folder of the collector x27350@NAME.
set -euo pipefail
cd "$(dirname "$0")/.."
build="build"
instance=""
while [ $# -gt 0 ]; do
  case "$1" in
    --instance) instance="${2:?--instance needs a name}"; shift 2 ;;
    *) build="$1"; shift ;;
  esac
done
case "$instance" in
  log) echo "'log' is the default collector's log folder; choose another instance name" >&2; exit 2 ;;
  *[!A-Za-z0-9_-]*) echo "instance names use letters, digits, '-' and '_' only: $instance" >&2; exit 2 ;;
esac
# The package's units would be shadowed by this script's in /etc/systemd/system.
if command -v dpkg-query >/dev/null && dpkg-query -W -f='${Status}' x27350 2>/dev/null | grep -q ' installed$'; then
  echo "The x27350 package is installed; remove it first (apt remove x27350) or keep using it." >&2
  exit 2
fi
install -d /opt/x27350/bin
install -m 0755 "$build/x27350" "$build/x27350-cli" /opt/x27350/bin/
# The service user and its group: members of the group x27350 share the program
# folder with the service (set-group-id, files 0660) and may control its units.
getent group x27350 >/dev/null || groupadd --system x27350
id -u x27350 >/dev/null 2>&1 || useradd --system --gid x27350 --home-dir /var/lib/x27350 --shell /usr/sbin/nologin x27350
install -d -o x27350 -g x27350 -m 2770 /var/lib/x27350
if [ -d /etc/polkit-1/rules.d ] || [ -d /usr/share/polkit-1 ]; then
  install -d /etc/polkit-1/rules.d
  install -m 0644 packaging/x27350.rules /etc/polkit-1/rules.d/50-x27350.rules
fi
# The unit sources are shared with the Debian package: fill in this layout's program folder.
for unit in x27350.service x27350@.service; do
  sed 's|@BINDIR@|/opt/x27350/bin|g' "packaging/$unit.in" >"/etc/systemd/system/$unit.tmp"
  chmod 0644 "/etc/systemd/system/$unit.tmp"
  mv "/etc/systemd/system/$unit.tmp" "/etc/systemd/system/$unit"
done
# The status views look for the unit named in the configuration.
runuser -u x27350 -- env X27350_HOME=/var/lib/x27350 /opt/x27350/bin/x27350-cli config 'OPTIONS\INSTANCE_SERVICE_NAME=x27350' >/dev/null
if [ -n "$instance" ]; then
  install -d -o x27350 -g x27350 -m 2770 "/var/lib/x27350/$instance"
  runuser -u x27350 -- env "X27350_HOME=/var/lib/x27350/$instance" /opt/x27350/bin/x27350-cli config \
    "OPTIONS\\INSTANCE_SERVICE_NAME=x27350@$instance" >/dev/null
  echo "Collector $instance: program folder /var/lib/x27350/$instance, unit x27350@$instance"
fi
if command -v systemctl >/dev/null && [ -d /run/systemd/system ]; then
  systemctl daemon-reload
fi
echo "Installed. Configure with: sudo -u x27350 X27350_HOME=/var/lib/x27350 /opt/x27350/bin/x27350-cli config KEY=VALUE ..."
echo "Then: sudo systemctl enable --now x27350"
