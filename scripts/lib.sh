# What the scripts share; each sources it as `. "$root/scripts/lib.sh"`, with root set to the
# top of the tree.

# Runs a command as root: directly when the script runs as root, else through sudo, which a
# minimal system may lack.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null; then
        sudo "$@"
    else
        echo "$(basename "$0"): $1 needs root, and there is no sudo: run this as root" >&2
        exit 1
    fi
}

# Ends the script with its usage line when it was called with arguments it does not take.
usage_error() {
    echo "usage: $usage" >&2
    exit 2
}

# The ODBC driver library that a Debian package installs (libtdsodbc, libsqlite3odbc, psqlodbcw).
odbc_driver_library() {
    local package=$1 library=$2
    dpkg -L "$package" | grep "/$library\.so\$" | head -n 1
}

# An odbcinst.ini entry that registers the library as the driver named "SQL Server", through
# which the program connects, whatever it really is.
sql_server_driver_entry() {
    local description=$1 library=$2
    printf '[SQL Server]\nDescription=%s, as the SQL Server driver\nDriver=%s\n' \
        "$description" "$library"
}

# Starts a private PostgreSQL server in the folder for the rest of the script, stopped and
# removed when the script exits, and exports the variables through which the tests and
# benchmarks reach it. A server that does not start ends the script with what the server said.
start_private_postgres() {
    local folder=$1 variables
    trap '"$root/scripts/private-postgres" remove "'"$folder"'"' EXIT
    variables=$("$root/scripts/private-postgres" start "$folder") || {
        echo "the private PostgreSQL server in $folder did not start" >&2
        exit 1
    }
    set -a
    eval "$variables"
    set +a
}

# Sets debian_flags to the CMake options of a Debian package's build: dpkg-buildflags' flags
# with hardening=+all and nothing of CMake's own (build type None; the program has no C sources
# for CFLAGS). They are taken in the source folder, which they map to "." in the debugging
# information.
set_debian_flags() {
    flags() { (cd "$root" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"); }
    debian_flags=(-DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)"
        -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)")
}

# Exports XDG_RUNTIME_DIR as a new folder of the script's own, so that Qt makes none of its
# own in the temporary folder (runtime-<user>), which nothing would remove.
use_own_runtime_folder() {
    export XDG_RUNTIME_DIR=$1
    rm -rf "$XDG_RUNTIME_DIR"
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
}
