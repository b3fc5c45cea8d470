#!/bin/sh
# Every manual page renders without a warning from man or groff.
# Usage: man_pages_test.sh PAGE...
status=0
for page in "$@"; do
	warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
	if [ -n "$warnings" ]; then
		printf 'FAIL  %s\n%s\n' "$page" "$warnings"
		status=1
	else
		printf 'ok    %s\n' "$page"
	fi
done
exit $status
