#!/bin/sh
# Runs a Windows program under Wine against the simulated system that
# scripts/sim-fixture made in SYSTEM_DIR, signed on as its default profile
# (system and profile go first on the program's command line; the password
# goes in DBXSQL_PASSWORD, never on it).
#   run_with_system.sh WINE_RUN PREFIX SYSTEM_DIR PROGRAM [ARGS...]
set -eu
wine_run=$1 prefix=$2 dir=$3 program=$4
shift 4
# SYSTEM, USER, PASSWORD
. "$dir/fixture.env"
export CWBSIM_SYSTEMS="$dir/systems.conf" DBXSQL_PASSWORD="$PASSWORD"
exec "$wine_run" "$prefix" "$program" -s "$SYSTEM" -u "$USER" "$@"
