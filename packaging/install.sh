#!/usr/bin/env bash
# Installs the built programs and the service:
#   /opt/x27350/bin/x27350, /opt/x27350/bin/x27350-cli   programs
#   /var/lib/x27350/                                     program folder: x27350.xml, log/, x27350.log_handle
#   /etc/systemd/system/x27350.service                   the unit (user x27350)
# Run from the repository after a build:  sudo bash packaging/install.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
install -d /opt/x27350/bin
install -m 0755 "$build/x27350" "$build/x27350-cli" /opt/x27350/bin/
id -u x27350 >/dev/null 2>&1 || useradd --system --home-dir /var/lib/x27350 --shell /usr/sbin/nologin x27350
install -d -o x27350 -g x27350 -m 0750 /var/lib/x27350
install -m 0644 packaging/x27350.service /etc/systemd/system/x27350.service
# The status views look for the unit named in the configuration.
runuser -u x27350 -- env X27350_HOME=/var/lib/x27350 /opt/x27350/bin/x27350-cli config 'OPTIONS\INSTANCE_SERVICE_NAME=x27350' >/dev/null
if command -v systemctl >/dev/null && [ -d /run/systemd/system ]; then
  systemctl daemon-reload
fi
echo "Installed. Configure with: sudo -u x27350 X27350_HOME=/var/lib/x27350 /opt/x27350/bin/x27350-cli config KEY=VALUE ..."
echo "Then: sudo systemctl enable --now x27350"
