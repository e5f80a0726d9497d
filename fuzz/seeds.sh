#!/bin/bash
# seeds.sh TARGET DIRECTORY: writes a target's first inputs, which are made from the project's own files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$2"
cd "$2"

# rows_of_types FILE FIRST_HEADING TYPES: from that heading on, only the rows whose leading integers are all among the
# types. A short file is read faster, and more of its mutations matter.
rows_of_types() {
    awk -v heading="$2" -v types=" $3 " '
        $0 ~ heading { cutting = 1 }
        /^#/ { next }
        /^VDW/ { whole = NR + 32 }
        cutting && NR > whole { for (i = 1; $i ~ /^[0-9]+$/; ++i) if (!index(types, " " $i " ")) next }
        { sub(/ *#.*/, ""); gsub(/ +/, " "); print }' "$1"
}

# Each sample molecule in one of the scenes, which are the phrases of several commands.
molecule_scripts() {
    local scenes file name count=0
    mapfile -t scenes < <(grep ';' "$root/fuzz/phrases/molecule.txt" | grep -v '<')
    for file in "$root"/tests/molecules/*.sdf; do
        name=$(basename "$file" .sdf)
        echo "molecule $name;${scenes[count++ % ${#scenes[@]}]}" | tr ';' '\n' >"$name"
    done
}

case $1 in
keywords) sed 's/<.>/3/g' "$root/fuzz/phrases/keywords.txt" | split -l 3 ;;
mmff94) rows_of_types "$root/data/MMFF94.cvp" 'BEGIN PROP' '0 1 3 5 6 7 10 13 19 28 76 78' >seed ;;
sybyl) rows_of_types "$root/data/SYBYL.cvp" '^STRETCH' '0 1 2 3 5 9 11 13 14 28' >seed ;;
charmm) cp "$root/examples/CHARMM.cvp" seed ;;
mass) head -n 12 "$root/data/MASS.cvp" >seed ;;
mdl) cp "$root"/tests/molecules/{water,acetate,pyridine,ferrocene,glycine_zwitterion}.sdf . ;;
archive) sed 's/<.>/3/g' "$root/fuzz/phrases/archive.txt" >seed ;;
molecule) molecule_scripts ;;
esac
