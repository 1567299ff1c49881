#!/usr/bin/env bash
# The house's floors: a folder includes only itself and the folders below it,
# so no include runs upward and no two floors include each other.
set -euo pipefail
cd "$(dirname "$0")/.."

# Bottom to top; keep in step with the README's layout section.
floors=(platform camera overlay menus objects world input app)

status=0
for ((level = 0; level < ${#floors[@]}; level++)); do
    floor=${floors[$level]}
    for ((above = level + 1; above < ${#floors[@]}; above++)); do
        higher=${floors[$above]}
        if grep -rn --include='*.cpp' --include='*.h' "#include \"$higher/" "$floor/"; then
            echo "$floor/ includes $higher/, a floor above it"
            status=1
        fi
    done
done
exit $status
