# Helpers shared by korvex's adapters (sourced, not run). An adapter takes a
# DOS-style command line from korvex and hands it to a program of this host.
# Exit codes korvex understands: 0 success, 6 not enough memory, 125 over a
# limit (the upload stays queued, unchecked), 127 the program could not be
# run or could not do its work (the upload stays unchecked; the first line
# on standard error says why), anything else a verdict: the upload failed.
# Nothing here ever asks a question.

# The host program's exit statuses that mean it could not do its work at
# all, rather than judge the file (a usage error, no virus signatures, a full
# disk). Each adapter sets its own before running the program.
unable=

fail() {
    echo "$adapter: $*" >&2
    exit 1
}

# A host program that is not installed: korvex keeps the upload unchecked
# instead of judging it.
need() {
    command -v "$1" >/dev/null 2>&1 && return
    echo "$adapter: $1 is not installed" >&2
    exit 127
}

# "ADAPTER --korvex-check" (korvex --check) only tells whether the adapter
# could work: 0 when every host program of $needs is installed and the
# adapter's own test (the function $ready names, when it names one) finds
# nothing missing, otherwise 127 with one line on standard error that says
# what is missing.
if [ "${1:-}" = --korvex-check ]; then
    for program in $needs; do need "$program"; done
    if [ -n "${ready:-}" ]; then "$ready"; fi
    exit 0
fi

have() {
    command -v "$1" >/dev/null 2>&1
}

absolute() {
    case $1 in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$PWD/$1" ;;
    esac
}

# Ends the adapter with korvex's code for a program's exit status: 0 stays
# 0, the statuses listed in $1 (the program's own out-of-memory codes)
# become 6, anything else 1.
exit_mapped() {
    [ "$2" -eq 0 ] && return 0
    for code in $1; do
        [ "$2" -eq "$code" ] && exit 6
    done
    exit 1
}

# Ends the adapter for the program's status $2 as exit_mapped does, except
# that a status listed in $unable ends it with 127 and one line naming the
# program ($4) and its first error line. $3 holds what the program wrote to
# standard error; otherwise it is passed on as it is.
exit_judged() {
    # Ended for writing a file past korvex's byte bound (128 + SIGXFSZ):
    # no verdict.
    if [ "$2" -eq 153 ]; then
        rm -f -- "$3"
        echo "$adapter: $4 wrote a file past the bound of ${KORVEX_UPLOAD_MAX_BYTES:-?} bytes" >&2
        exit 125
    fi
    for code in $unable; do
        [ "$2" -eq "$code" ] || continue
        line=$(grep -m 1 . "$3")
        rm -f -- "$3"
        echo "$adapter: $4 could not work (exit $2)${line:+: $line}" >&2
        exit 127
    done
    cat -- "$3" >&2
    rm -f -- "$3"
    exit_mapped "$1" "$2"
}

# run_mapped MEMORY_CODES program args...
run_mapped() {
    codes=$1
    shift
    errors=$(mktemp) || fail "cannot make a temporary file"
    "$@" 2>"$errors"
    exit_judged "$codes" $? "$errors" "$1"
}

# Whether the files below the folder hold more than korvex's byte bound: a
# program that failed there was stopped by the bound (the file size limit
# korvex sets), whatever it says about it.
over_bound() {
    [ -n "${KORVEX_UPLOAD_MAX_BYTES:-}" ] || return 1
    total=$(find "$1" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%d", s }')
    [ "$total" -gt "$KORVEX_UPLOAD_MAX_BYTES" ]
}

# extract_flat MEMORY_CODES program args...
# The program extracts, with the archive's folders and never over a file it
# extracted already, inside a new staging folder of the current folder.
# Then only its regular files (from any depth, with plain permissions) move
# up into the current folder; links, folders and special files are dropped.
# A file whose name is taken there already gets a name of its own
# (NAME~1.EXT, NAME~2.EXT, ...), so that members of the same name in
# different folders are all kept, none in the place of another. So the
# current folder ends up holding regular files only, and nothing the
# archive names can land outside it.
extract_flat() {
    codes=$1
    shift
    staging=$(mktemp -d ./.korvex-extract.XXXXXX) || fail "cannot make a staging folder"
    errors=$(mktemp) || fail "cannot make a temporary file"
    trap 'rm -rf -- "$staging" "$errors"' EXIT
    (cd "$staging" && "$@") 2>"$errors"
    status=$?
    if [ "$status" -ne 0 ] && over_bound "$staging"; then
        rm -f -- "$errors"
        echo "$adapter: $1 unpacked more than the bound of $KORVEX_UPLOAD_MAX_BYTES bytes" >&2
        exit 125
    fi
    exit_judged "$codes" "$status" "$errors" "$1"
    find "$staging" -type f -exec sh -c '
        for f do
            name=${f##*/}
            target=$name
            n=0
            while [ -e "./$target" ] || [ -L "./$target" ]; do
                n=$((n + 1))
                case $name in
                ?*.*) target="${name%.*}~$n.${name##*.}" ;;
                *) target="$name~$n" ;;
                esac
            done
            chmod 0644 "$f" && mv -- "$f" "./$target" || exit 1
        done' move {} + ||
        fail "cannot move the extracted files"
}

# pack_files MEMORY_CODES ARCHIVE program options...
# Runs the program with the archive and the files that $wanted names (blank
# separated DOS file arguments; "*.*" and "*" stand for every regular file
# of the current folder). An archive that the failing program had only
# begun is removed again.
pack_files() {
    codes=$1
    archive=$2
    shift 2
    set -- "$@" "$archive"
    words=$#
    set -f
    for item in $wanted; do
        case $item in
        '*.*' | '*')
            set +f
            for f in ./* ./.[!.]* ./..?*; do
                if [ -f "$f" ] && [ ! -L "$f" ]; then set -- "$@" "$f"; fi
            done
            set -f
            ;;
        *) set -- "$@" "$item" ;;
        esac
    done
    set +f
    [ $# -gt "$words" ] || fail "no files to pack"
    existed=0
    [ -e "$archive" ] && existed=1
    "$@"
    status=$?
    if [ "$status" -ne 0 ] && [ "$existed" -eq 0 ]; then rm -f -- "$archive"; fi
    exit_mapped "$codes" "$status"
}
