#!/bin/sh
# The package through dpkg itself, in a scratch root (dpkg --root; the maintainer scripts run
# outside it with DPKG_ROOT, as dpkg passes it): install makes the directories formgate writes,
# with their owners, and nothing beyond the package's own files; the settings are a conffile and
# a reinstall keeps the owner's changes; purge leaves nothing behind, not even what formgate wrote.
# Needs root (the owners); skipped otherwise.
# Usage: dpkg_lifecycle_test.sh PACKAGE_DIR WORK_DIR
set -u
deb=$(ls "$1"/formgate_*.deb)
work=$2
root=$work/root
if [ "$(id -u)" -ne 0 ]; then
	echo "package.dpkg skipped: needs root to give directories to www-data"
	exit 0
fi
rm -rf "$work" && mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info" && touch "$root/var/lib/dpkg/status"
failed=0
check() {  # description, then the command that must succeed
	what=$1
	shift
	if "$@"; then echo "ok    $what"; else echo "FAIL  $what"; failed=1; fi
}
run_dpkg() {
	dpkg --root="$root" --log=/dev/null --force-script-chrootless --force-depends "$@" >"$work/dpkg.out" 2>&1 ||
		{ cat "$work/dpkg.out"; echo "FAIL  dpkg $*"; exit 1; }
}
stat_is() {  # path, expected "owner:group mode"
	[ "$(stat -c '%U:%G %a' "$root$1")" = "$2" ] || { echo "      $1 is $(stat -c '%U:%G %a' "$root$1")"; return 1; }
}
only_package_files() {
	dpkg-query --admindir="$root/var/lib/dpkg" -L formgate | sed '/^\/\.$/d' | sort >"$work/listed"
	(cd "$root" && find . -mindepth 1 -path ./var/lib/dpkg -prune -o -print | sed 's/^\.//' | sort) >"$work/found"
	grep -vx -e /var/lib -e /var/lib/dpkg "$work/found" | comm -13 "$work/listed" - >"$work/extra"
	[ ! -s "$work/extra" ] || { sed 's/^/      not from the package: /' "$work/extra"; return 1; }
}

run_dpkg -i "$deb"
check "postinst keeps /etc/formgate root's" stat_is /etc/formgate "root:root 755"
check "the settings are root's, readable by www-data alone" stat_is /etc/formgate/QUILPT.ini "root:www-data 640"
check "/etc itself stays root's" stat_is /etc "root:root 755"
check "the receipt counter's directory belongs to www-data alone" stat_is /var/lib/formgate "www-data:www-data 700"
check "the log directory belongs to www-data, readable by adm" stat_is /var/log/formgate "www-data:adm 2750"
check "the temporary directory belongs to www-data alone" stat_is /var/spool/formgate/tmp "www-data:www-data 700"
check "the spool belongs to www-data alone" stat_is /var/spool/formgate/queue "www-data:www-data 700"
check "the submission store belongs to www-data alone" stat_is /var/lib/formgate "www-data:www-data 700"
check "install adds nothing but the package's files" only_package_files
check "the settings are a conffile" sh -c \
	"dpkg-query --admindir='$root/var/lib/dpkg' -W -f='\${Conffiles}' formgate | grep -q ' /etc/formgate/QUILPT.ini '"

# The owner's change (a new file renamed over the old, as an editor saves it), and a counter step.
ini=$root/etc/formgate/QUILPT.ini
counter=$root/var/lib/formgate/receipt-counter
{ cat "$ini"; echo "Referers=www.example.com"; } >"$ini.new" && mv "$ini.new" "$ini"
echo 42 >"$counter" && chown www-data "$counter"
run_dpkg -i "$deb"
check "a reinstall keeps the owner's settings" grep -q "^Referers=www.example.com" "$ini"
check "and the counter" grep -qx 42 "$counter"
check "and makes the settings root's again" stat_is /etc/formgate/QUILPT.ini "root:www-data 640"

# What formgate leaves while it runs: the counter's lock, the log, a temporary file.
touch "$counter.lock" "$root/var/log/formgate/formgate.log" "$root/var/spool/formgate/tmp/mail1A.TMP" \
	"$root/var/lib/formgate/submissions.sqlite"
run_dpkg --purge formgate
check "purge leaves nothing behind" sh -c \
	"[ -z \"\$(cd '$root' && find . -mindepth 1 -path ./var -prune -o -print)\" ] && [ ! -e '$root/var/log/formgate' ] && [ ! -e '$root/var/spool/formgate' ] && [ ! -e '$root/var/lib/formgate' ]"
[ $failed -eq 0 ] && echo "all passed"
exit $failed
