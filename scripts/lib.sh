# What scripts/setup, check, release and package share; sourced, not run.
# The sourcing script sets prog, the name its messages start with, and
# stands in the tree's top directory.

# Another apt or dpkg may hold the lock (another build, CI run or session on
# the machine): apt waits this long for it, as its own DPkg::Lock::Timeout
# says, rather than failing at once.
APT_LOCK_WAIT=900

# as_root command ...: through sudo when not root.
as_root() {
	if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# apt_get argument ...: apt-get, waiting for the dpkg lock, asking nothing.
apt_get() {
	as_root env DEBIAN_FRONTEND=noninteractive LC_ALL=C apt-get -o DPkg::Lock::Timeout=$APT_LOCK_WAIT "$@"
}

# apt_update [apt-get option ...]: apt-get update, which waits for no lock of
# its own (DPkg::Lock::Timeout is the dpkg lock's alone), so it is tried
# again while another apt holds the package lists' lock, as long.
apt_update() {
	waited=0
	while :; do
		status=0
		said=$(apt_get "$@" update -qq 2>&1) || status=$?
		if [ "$status" -ne 0 ] && [ "$waited" -lt "$APT_LOCK_WAIT" ]; then
			case $said in
			*"Could not get lock"*) sleep 5; waited=$((waited + 5)); continue ;;
			esac
		fi
		[ -z "$said" ] || printf '%s\n' "$said" >&2
		return "$status"
	done
}

# install_missing package ...: those of them not installed yet.
install_missing() {
	missing=
	for p in $(printf '%s\n' "$@" | sort -u); do
		dpkg-query -W -f '${db:Status-Status}' "$p" 2>/dev/null | grep -qx installed ||
			missing="$missing $p"
	done
	[ -n "$missing" ] || return 0
	echo "$prog: installing$missing" >&2
	case $missing in
	*:i386*) dpkg --print-foreign-architectures | grep -qx i386 || as_root dpkg --add-architecture i386 ;;
	esac
	apt_update
	apt_get install -qq -y --no-install-recommends $missing >/dev/null
}

# workflow_presets: the workflow presets, one a line.
workflow_presets() {
	cmake --workflow --list-presets | sed -n 's/^  "\([^"]*\)".*/\1/p'
}

# refuse_unknown_presets preset ...: exits 2, in one line naming those there
# are, at the first that is not a workflow preset.
refuse_unknown_presets() {
	there=$(echo $(workflow_presets))
	for preset; do
		case " $there " in
		*" $preset "*) ;;
		*) echo "$prog: no workflow preset $preset; there are: $there" >&2; exit 2 ;;
		esac
	done
}

# arches key value [column]: from scripts/arches, that column (the
# architecture's name when none is given) of each row whose key column
# holds value; fails when no row does.
arches() {
	awk -v key="$1" -v value="$2" -v want="${3:-arch}" '
		/^#/ { next }
		!names { for (i = 1; i <= NF; i++) column[$i] = i; names = 1; next }
		$column[key] == value { print $column[want]; found = 1 }
		END { exit !found }' scripts/arches
}

# tree_files: the tree's files, tracked and new alike, without build output,
# each name ended by a NUL, as git gives them with -z: a name that git would
# quote on a line (a newline, a tab, a byte outside ASCII) is kept whole. A
# tracked file deleted from the tree is left out.
tree_files() {
	git ls-files -z --cached --others --exclude-standard |
		xargs -0 -r sh -c 'for f; do [ ! -e "$f" ] || printf "%s\0" "$f"; done' sh
}
