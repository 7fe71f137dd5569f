#!/usr/bin/env bash
# Checks that no source includes a header of a higher layer. The layers, lowest first, are the
# folders of src/ in the order src/CMakeLists.txt adds them; a folder may include its own headers
# and those of every layer below it. Prints each offending include and exits 1 when there is one.
set -euo pipefail
src=$(cd "$(dirname "$0")/../src" && pwd)
layers=(platform profiles pages net archive engine schedule ui app)
status=0
for ((i = 0; i < ${#layers[@]}; i++)); do
    layer=${layers[i]}
    higher=("${layers[@]:i+1}")
    [ ${#higher[@]} -gt 0 ] || continue
    pattern="#include \"($(IFS='|'; echo "${higher[*]}"))/"
    if grep -rnE "$pattern" "$src/$layer"; then
        status=1
    fi
done
[ $status -eq 0 ] && echo "No include runs from a lower layer to a higher one."
exit $status
