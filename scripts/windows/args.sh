# Sourced by the scripts of this folder: checks their arguments and names the
# folders they work from.
#   needargs COUNT 'ARGUMENT NAMES' "$@": the usage and exit status 2 unless
#   there are exactly COUNT arguments.
# here: this folder; repo: the repository's root.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)

needargs() {
    local count=$1 names=$2
    shift 2
    if [ $# -ne "$count" ]; then
        echo "usage: $0 $names" >&2
        exit 2
    fi
}
