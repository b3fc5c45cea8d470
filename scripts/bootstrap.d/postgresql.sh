#!/usr/bin/env bash
# The PostgreSQL server binaries that the store's tests run their own cluster with, without a
# cluster or a service of the machine's: when no server is installed (/usr/lib/postgresql/*/bin),
# the libraries it needs are installed from Debian and the server package itself is only
# downloaded and unpacked into .tooling/postgresql/ (dpkg-deb -x runs none of its maintainer
# scripts, so nothing is made, started or registered). Quick when the binaries are there already.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dest=$root/.tooling/postgresql

if compgen -G "/usr/lib/postgresql/*/bin/initdb" >/dev/null || compgen -G "$dest/usr/lib/postgresql/*/bin/initdb" >/dev/null; then
  exit 0
fi
sudo=""
[[ $(id -u) -eq 0 ]] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
# The distribution's current server, e.g. postgresql-15, as its metapackage names it.
server=$(apt-cache depends postgresql 2>/dev/null | sed -n 's/^ *Depends: \(postgresql-[0-9][0-9]*\)$/\1/p' | head -n1)
if [[ -z $server ]]; then
  $sudo apt-get update -qq
  server=$(apt-cache depends postgresql | sed -n 's/^ *Depends: \(postgresql-[0-9][0-9]*\)$/\1/p' | head -n1)
fi
[[ -n $server ]] || { echo "bootstrap: no PostgreSQL server package is known to apt" >&2; exit 1; }
# Its shared libraries and time zones: packages without services of their own.
mapfile -t needed < <(apt-cache depends "$server" | sed -n 's/^ *Depends: \(lib[^ <>]*\|tzdata\)$/\1/p' | sort -u)
echo "bootstrap: unpacking $server into .tooling/postgresql (its libraries: ${needed[*]})"
$sudo apt-get install -y -qq --no-install-recommends "${needed[@]}" >/dev/null
download=$(mktemp -d)
trap 'rm -rf "$download"' EXIT
chmod 0777 "$download"  # apt's download user writes here
(cd "$download" && apt-get download -qq "$server" >/dev/null 2>&1)
mkdir -p "$dest"
dpkg-deb -x "$download"/"$server"_*.deb "$dest"
