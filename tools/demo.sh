#!/bin/sh
# Builds the host target (JOBS jobs, one per CPU by default) and runs the demo session of the
# board console.
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh host
cmake --preset host >/dev/null
cmake --build --preset host -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}" --target tolmsh
exec build/host/tools/tolmsh/tolmsh demo/session.tsh
