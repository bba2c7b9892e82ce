#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and starts the desktop application.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$root/scripts/install-deps.sh"
# The same options as the test command outside CI: one build folder serves
# both commands without training the library again.
configure_and_build_trained "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR=OFF
app="$root/build/designer/quorvel-designer"
if [ -x "$app" ]; then
  exec "$app" "$@"
fi
echo "Built the engine library and its tests; the desktop application is not part of the build yet."
