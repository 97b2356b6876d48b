#!/bin/bash
# velko-crc32sum on many files as whole processes, against rhash, coreutils
# cksum and itself, in three parts:
#   many     20,000 files of 0-64 KiB (about 650 MB) in nested folders, from a
#            cold page cache (dropped before every run, where allowed) and a
#            warm one: ours with its default pool of readers, ours -j 1 (one
#            file at a time), rhash --crc32 -r, cksum (plain CRC, a yardstick
#            only), ours started by xargs -P 8 (eight processes, an eighth
#            of the files each) and the floor (floor_read: open, fstat, read
#            and close each file, nothing else) with one thread and with as
#            many as our default pool. Programs alternate, ROUNDS runs each;
#            medians of wall and CPU (user + system of every process) time.
#   million  peak resident memory of ours (and of rhash) over 1,000,000 files
#            of 0-64 bytes in 1,000 folders.
#   big      one page-cached 1 GiB file: ours with its default pool against the
#            1 MiB read + ISA-L loop (isal_sum), then bench/whole-process.sh.
#   check    the 20,000 files of "many" checked against their SHA256SUMS
#            (made by sha256sum), warm: ours -c with its default pool, ours
#            -c -j 1 and coreutils' sha256sum -c; with VELKO_CHECK_OTHER=
#            /path/to/another/velko-crc32sum, that build's -c too, in turn
#            with the rest, to measure a change against the build before it;
#            and list_check (bench/ListCheckRun.cpp: engine/ListCheck as the
#            list window runs it, every row kept), when it is built.
#            Run only when named (not part of the default three).
#   rows     peak resident memory of list_check (ListCheck with every row
#            kept, as the window keeps them) and of ours -c on a 1,000,000-
#            line SHA256SUMS of the "million" tree. Run only when named.
# Usage: bench/many-files.sh BUILD_DIR [ROUNDS] [many|million|big|check|rows]
# The trees are made once (bench/make-tree.py, fixed seed) and reused:
# ${VELKO_MANY_FILES_DIR:-/tmp/velko-many-files} and
# ${VELKO_MILLION_DIR:-/tmp/velko-million}.
set -euo pipefail

build=${1:?usage: bench/many-files.sh BUILD_DIR [ROUNDS] [many|million|big|check|rows]}
rounds=${2:-3}
only=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
[ -d "$build" ] || { echo "no build folder $build" >&2; exit 2; }
sum=$(cd "$build" && pwd)/cli/velko-crc32sum
isal=$(cd "$build" && pwd)/bench/isal_sum
floor=$(cd "$build" && pwd)/bench/floor_read
listcheck=$(cd "$build" && pwd)/bench/list_check
case $rounds in '' | *[!0-9]* | 0) echo "ROUNDS must be a whole number above 0" >&2; exit 2 ;; esac
case $only in '' | many | million | big | check | rows) ;; *) echo "unknown part '$only' (many, million, big, check or rows)" >&2; exit 2 ;; esac

need() {  # need PROGRAM PACKAGE
    command -v "$1" >/dev/null || { echo "$1 is missing: apt-get install $2" >&2; exit 2; }
}
[ -x "$sum" ] || { echo "$sum is missing: build the velko-crc32sum target" >&2; exit 2; }
[ -x "$floor" ] || { echo "$floor is missing: build the floor_read target" >&2; exit 2; }
# The default pool's readers: four per core, at most 16 (defaultJobs in cli/Options.cpp).
pool=$(($(nproc) * 4))
[ "$pool" -gt 16 ] && pool=16
need rhash rhash
need cksum coreutils
need python3 python3
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing: apt-get install time" >&2; exit 2; }

work=$(mktemp -d /tmp/velko-many-files-run.XXXXXX)
trap 'rm -rf "$work"' EXIT

"$sum" --help 2>&1 | grep -q -- '--recursive' || { echo "$sum cannot walk folders (-r): too old a build" >&2; exit 2; }
# How ours is run, in one place.
ours_cmd() {  # ours_cmd TREE [OPTION...]: the shell command line
    local tree=$1
    shift
    printf '%q -r %s -- %q' "$sum" "$*" "$tree"
}
ours_file_cmd() {  # ours_file_cmd FILE [OPTION...]: the same for one file
    local file=$1
    shift
    printf '%q %s -- %q' "$sum" "$*" "$file"
}

drop_cache() { sync && echo 3 >/proc/sys/vm/drop_caches; }

# run_timed LABEL COMMAND: runs COMMAND (output thrown away) and appends
# "wall user+system" in seconds to $work/LABEL.times; stops on a failure.
run_timed() {
    local label=$1 cmd=$2 t
    local TIMEFORMAT='%3R %3U %3S'
    if ! t=$({ time bash -o pipefail -c "$cmd" >/dev/null 2>"$work/$label.err"; } 2>&1); then
        echo "$label failed: $cmd" >&2
        cat "$work/$label.err" >&2
        exit 1
    fi
    awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' <<<"$t" >>"$work/$label.times"
}

median() {  # median LABEL COLUMN (1 wall, 2 CPU)
    sort -n -k"$2","$2" "$work/$1.times" | awk -v c="$2" '{ v[NR] = $c }
        END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

spread() {  # spread LABEL: the least and the most wall time
    sort -n -k1,1 "$work/$1.times" | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s-%s", lo, hi }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

# verdict RATIO GOAL OPERATOR: "reached" when RATIO OPERATOR GOAL holds.
verdict() {
    awk -v r="$1" -v g="$2" -v op="$3" 'BEGIN {
        ok = (op == ">=") ? (r >= g) : (r > g)
        print (r == "n/a") ? "n/a" : (ok ? "reached" : "NOT reached") }'
}

# A tree made by bench/make-tree.py: prints its path.
make_tree() {  # make_tree DIR COUNT MAX_SIZE PER_FOLDER LEVELS
    python3 "$here/make-tree.py" "$1" "$2" "$3" "$4" "$5" 20261216
}

part_many() {
    local count=20000
    local tree
    tree=$(make_tree "${VELKO_MANY_FILES_DIR:-/tmp/velko-many-files}" "$count" 65536 100 3)
    local -A cmd=(
        [default]=$(ours_cmd "$tree")
        [j1]=$(ours_cmd "$tree" -j 1)
        [rhash]="rhash --crc32 -r -- $(printf %q "$tree")"
        [cksum]="find $(printf %q "$tree") -type f -print0 | xargs -0 cksum"
        [xargs8]="find $(printf %q "$tree") -type f -print0 | xargs -0 -n $(((count + 7) / 8)) -P 8 $(printf %q "$sum")"
        [floor1]="$(printf %q "$floor") 1 $(printf %q "$tree")"
        [floorN]="$(printf %q "$floor") $pool $(printf %q "$tree")"
    )
    local order=(default j1 rhash cksum xargs8 floor1 floorN)
    local -A title=(
        [default]="ours, default pool"
        [j1]="ours -j 1"
        [rhash]="rhash --crc32 -r"
        [cksum]="cksum (plain CRC, yardstick)"
        [xargs8]="ours via xargs -P 8"
        [floor1]="floor, 1 thread"
        [floorN]="floor, $pool threads"
    )

    echo "== Many files: $count files of 0-64 KiB under $tree"
    # The page cache can be dropped only by root, and not in every container.
    local can_drop=no
    if [ "$(id -u)" = 0 ] && { drop_cache; } 2>/dev/null; then can_drop=yes; fi
    echo "page cache can be dropped: $can_drop"

    # Checks first (page cache warm from here on): the pool prints what one
    # file at a time prints, every file under the tree once, in name order,
    # and the same CRC-32s as rhash.
    bash -o pipefail -c "${cmd[default]}" >"$work/default.out"
    bash -o pipefail -c "${cmd[j1]}" >"$work/j1.out"
    if ! cmp -s "$work/default.out" "$work/j1.out"; then
        echo "ours with the default pool and with -j 1 print different output:" >&2
        diff "$work/j1.out" "$work/default.out" | head -20 >&2 || true
        exit 1
    fi
    find "$tree" -type f | LC_ALL=C sort >"$work/expected.names"
    if ! cut -c11- "$work/default.out" | cmp -s - "$work/expected.names"; then
        echo "ours did not list every file under the tree once, in name order:" >&2
        cut -c11- "$work/default.out" | diff "$work/expected.names" - | head -20 >&2 || true
        exit 1
    fi
    awk 'NR % 97 == 1' "$work/default.out" >"$work/sample.ours"
    cut -c11- "$work/sample.ours" | tr '\n' '\0' | xargs -0 rhash --crc32 --printf '%C  %p\n' >"$work/sample.rhash"
    if ! awk '{ print tolower($0) }' "$work/sample.rhash" | cmp -s - "$work/sample.ours"; then
        echo "ours and rhash disagree on the sample:" >&2
        awk '{ print tolower($0) }' "$work/sample.rhash" | diff "$work/sample.ours" - | head -20 >&2 || true
        exit 1
    fi
    echo "checks: default pool == -j 1 byte for byte ($(wc -l <"$work/default.out") lines, every file in name order);" \
        "$(wc -l <"$work/sample.ours") sampled CRC-32s equal rhash's"

    local temp p i
    local temps=(warm)
    [ "$can_drop" = yes ] && temps=(cold warm)
    for temp in "${temps[@]}"; do
        # One run of each, not timed, fills the page cache for the warm runs.
        if [ "$temp" = warm ]; then
            for p in "${order[@]}"; do run_timed "ignore" "${cmd[$p]}"; done
        fi
        for ((i = 0; i < rounds; i++)); do
            for p in "${order[@]}"; do
                [ "$temp" = cold ] && drop_cache
                run_timed "$temp.$p" "${cmd[$p]}"
            done
        done
    done
    # A dropped cache must not slow the parts that follow.
    [ "$can_drop" = yes ] && run_timed "ignore" "${cmd[cksum]}"

    echo
    [ "$can_drop" = yes ] || echo "!! WARM ONLY: the page cache could not be dropped (needs root and a writable /proc/sys/vm/drop_caches)"
    printf '%-5s %-30s %9s %13s %9s %9s\n' cache program "wall s" "wall range" "CPU s" "default x"
    for temp in "${temps[@]}"; do
        for p in "${order[@]}"; do
            printf '%-5s %-30s %9s %13s %9s %8sx\n' "$temp" "${title[$p]}" "$(median "$temp.$p" 1)" \
                "$(spread "$temp.$p")" "$(median "$temp.$p" 2)" \
                "$(ratio "$(median "$temp.$p" 1)" "$(median "$temp.default" 1)")"
        done
    done
    echo "(medians of $rounds; 'default x' = that program's wall time / ours default: above 1, ours default is faster)"
    echo
    echo "goals (wall time):"
    local goal r words
    for goal in "cold j1 1.7 >=" "cold rhash 2.5 >=" "warm j1 1.0 >=" "warm cksum 1.0 >"; do
        read -r -a words <<<"$goal"
        set -- "${words[@]}"
        if [ ! -f "$work/$1.$2.times" ]; then
            printf '  %s default vs %-6s goal %s %sx: not measured (cache not dropped)\n' "$1" "$2" "$4" "$3"
            continue
        fi
        r=$(ratio "$(median "$1.$2" 1)" "$(median "$1.default" 1)")
        printf '  %s default vs %-6s %6sx  goal %s %sx: %s\n' "$1" "$2" "$r" "$4" "$3" "$(verdict "$r" "$3" "$4")"
    done
    # At the floor: the floor's time / ours (1.00x: as quick as only opening,
    # reading and closing), -j 1 against one thread, the pool against as many.
    for goal in "j1 floor1" "default floorN"; do
        read -r -a words <<<"$goal"
        r=$(ratio "$(median "warm.${words[1]}" 1)" "$(median "warm.${words[0]}" 1)")
        printf '  warm %-7s vs %-6s %6sx  goal >= 0.9x: %s\n' "${words[0]}" "${words[1]}" "$r" "$(verdict "$r" 0.9 ">=")"
    done
}

# The million tree, made once (bench/make-tree.py); prints its path, or
# nothing when there is no room for it (said on standard error).
million_tree() {
    local dir=${VELKO_MILLION_DIR:-/tmp/velko-million}
    local count=1000000
    # A made tree is reused; only a new one needs the room (about 4 KiB and
    # one inode a file on most file systems).
    if ! grep -qs "count=$count " "$dir/stamp"; then
        local probe=$dir
        while [ ! -d "$probe" ]; do probe=$(dirname "$probe"); done
        local avail inodes
        avail=$(df -B1 --output=avail "$probe" | tail -1 | tr -d ' ')
        inodes=$(df --output=iavail "$probe" | tail -1 | tr -d ' ')
        if [ "$avail" -lt $((8 * 1000 * 1000 * 1000)) ]; then
            echo "skipped: $((avail / 1000000)) MB free under $probe, 8 GB needed" >&2
            return
        fi
        # A file system without an inode count (btrfs) shows 0 or "-".
        if [ "$inodes" != - ] && [ "$inodes" -gt 0 ] && [ "$inodes" -lt $((count + count / 10)) ]; then
            echo "skipped: $inodes inodes free under $probe, $((count + count / 10)) needed" >&2
            return
        fi
        echo "making it once (a few minutes)..." >&2
    fi
    make_tree "$dir" "$count" 64 1000 2
}

part_million() {
    local count=1000000
    echo "== Peak resident memory: $count files of 0-64 bytes"
    local tree
    tree=$(million_tree)
    [ -n "$tree" ] || return 0

    local rss_ours rss_rhash
    /usr/bin/time -f %M -o "$work/rss.ours" "$sum" -r -- "$tree" >"$work/million.out"
    [ "$(wc -l <"$work/million.out")" -eq "$count" ] || { echo "ours printed $(wc -l <"$work/million.out") lines, not $count" >&2; exit 1; }
    /usr/bin/time -f %M -o "$work/rss.rhash" rhash --crc32 -r -- "$tree" >/dev/null
    rss_ours=$(tail -1 "$work/rss.ours")
    rss_rhash=$(tail -1 "$work/rss.rhash")
    awk -v o="$rss_ours" -v r="$rss_rhash" 'BEGIN {
        printf "peak RSS: ours %.1f MB, rhash %.1f MB (reference); goal ours < 64 MB: %s\n",
            o / 1024, r / 1024, (o < 64 * 1024) ? "reached" : "NOT reached" }'
}

part_big() {
    [ -x "$isal" ] || { echo "$isal is missing: build the isal_sum target (VELKO_BUILD_BENCH=ON)" >&2; exit 2; }
    local file=${VELKO_BENCH_FILE:-/tmp/velko-bench-1GiB.bin}
    [ -f "$file" ] || "$(dirname "$isal")/file_bench" 1 >/dev/null
    echo "== One page-cached 1 GiB file: ours (default pool, and -j 1) vs 1 MiB reads + ISA-L (isal_sum)"
    [ "$("$sum" "$file" | cut -c1-8)" = "$("$isal" "$file" | cut -c1-8)" ] || { echo "checksums differ" >&2; exit 1; }
    local -A cmd=(
        [ours]=$(ours_file_cmd "$file")
        [j1]=$(ours_file_cmd "$file" -j 1)
        [isal]="$(printf %q "$isal") $(printf %q "$file")"
    )
    local -A title=([ours]="ours, default pool" [j1]="ours -j 1" [isal]="isal_sum (yardstick)")
    local order=(ours j1 isal) p i
    for p in "${order[@]}"; do run_timed ignore "${cmd[$p]}"; done
    for ((i = 0; i < rounds * 5; i++)); do
        for p in "${order[@]}"; do run_timed "big.$p" "${cmd[$p]}"; done
    done
    printf '%-22s %9s %13s %9s %11s %11s\n' program "wall s" "wall range" "CPU s" "ours wall x" "ours CPU x"
    for p in "${order[@]}"; do
        printf '%-22s %9s %13s %9s %10sx %10sx\n' "${title[$p]}" "$(median "big.$p" 1)" "$(spread "big.$p")" \
            "$(median "big.$p" 2)" "$(ratio "$(median "big.$p" 1)" "$(median big.ours 1)")" \
            "$(ratio "$(median "big.$p" 2)" "$(median big.ours 2)")"
    done
    echo "(medians of $((rounds * 5)); 'ours x' = that program's time / ours default: above 1, ours is faster;" \
        "goal: no regression against isal_sum, about 1.0x)"
    echo "-- bench/whole-process.sh (hyperfine, perf stat):"
    "$here/whole-process.sh" "$build" 1
}

part_check() {
    local tree
    tree=$(make_tree "${VELKO_MANY_FILES_DIR:-/tmp/velko-many-files}" 20000 65536 100 3)
    local list=$work/SHA256SUMS
    (cd "$tree" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum) >"$list"
    local -A cmd=(
        [ours]="cd $(printf %q "$tree") && $(printf %q "$sum") -c $(printf %q "$list")"
        [j1]="cd $(printf %q "$tree") && $(printf %q "$sum") -c -j 1 $(printf %q "$list")"
        [coreutils]="cd $(printf %q "$tree") && sha256sum -c $(printf %q "$list")"
    )
    local -A title=([ours]="ours -c, default pool" [j1]="ours -c -j 1" [coreutils]="sha256sum -c" [other]="")
    local order=(ours j1 coreutils)
    if [ -n "${VELKO_CHECK_OTHER:-}" ]; then
        cmd[other]="cd $(printf %q "$tree") && $(printf %q "$VELKO_CHECK_OTHER") -c $(printf %q "$list")"
        title[other]="the other build -c, default pool"
        order+=(other)
    fi
    if [ -x "$listcheck" ]; then
        cmd[listcheck]="cd $(printf %q "$tree") && $(printf %q "$listcheck") $(printf %q "$list")"
        title[listcheck]="list_check (ListCheck, rows kept)"
        order+=(listcheck)
    fi
    echo "== $(wc -l <"$list") files under $tree checked against their SHA256SUMS (warm)"
    # Every program says the same, before anything is timed.
    local p i
    for p in "${order[@]}"; do bash -o pipefail -c "${cmd[$p]}" >"$work/check.$p.out"; done
    for p in "${order[@]}"; do
        if ! cmp -s "$work/check.coreutils.out" "$work/check.$p.out"; then
            echo "${title[$p]} prints otherwise than sha256sum -c:" >&2
            diff "$work/check.coreutils.out" "$work/check.$p.out" | head -20 >&2 || true
            exit 1
        fi
    done
    echo "checks: every program printed the same $(wc -l <"$work/check.ours.out") lines as sha256sum -c"
    for ((i = 0; i < rounds; i++)); do
        for p in "${order[@]}"; do run_timed "check.$p" "${cmd[$p]}"; done
    done
    printf '%-34s %9s %13s %9s %9s\n' program "wall s" "wall range" "CPU s" "ours x"
    for p in "${order[@]}"; do
        printf '%-34s %9s %13s %9s %8sx\n' "${title[$p]}" "$(median "check.$p" 1)" "$(spread "check.$p")" \
            "$(median "check.$p" 2)" "$(ratio "$(median "check.$p" 1)" "$(median check.ours 1)")"
    done
    echo "(medians of $rounds; 'ours x' = that program's wall time / ours: above 1, ours is faster)"
}

part_rows() {
    [ -x "$listcheck" ] || { echo "$listcheck is missing: build the list_check target (VELKO_BUILD_BENCH=ON)" >&2; exit 2; }
    local count=1000000 dir=${VELKO_MILLION_DIR:-/tmp/velko-million}
    echo "== Peak resident memory of a $count-line SHA256SUMS checked, every row kept"
    local tree
    tree=$(million_tree)
    [ -n "$tree" ] || return 0
    # Made once by coreutils, beside the tree.
    local list=$dir/SHA256SUMS
    if [ "$(wc -l <"$list" 2>/dev/null || echo 0)" -ne "$count" ]; then
        echo "making its SHA256SUMS once (a minute or two)..."
        (cd "$tree" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum) >"$list.new"
        mv "$list.new" "$list"
    fi
    local p
    for p in listcheck ours; do
        local run=("$listcheck" "$list")
        [ "$p" = ours ] && run=("$sum" -c "$list")
        (cd "$tree" && /usr/bin/time -f '%M %e' -o "$work/rows.$p" "${run[@]}" >"$work/rows.$p.out" 2>"$work/rows.$p.err") || {
            echo "$p failed:" >&2
            tail -5 "$work/rows.$p.err" >&2
            exit 1
        }
        [ "$(grep -c ': OK$' "$work/rows.$p.out")" -eq "$count" ] || { echo "$p did not say OK $count times" >&2; exit 1; }
    done
    cmp -s "$work/rows.listcheck.out" "$work/rows.ours.out" || { echo "list_check and ours -c print otherwise" >&2; exit 1; }
    awk -v l="$(tail -1 "$work/rows.listcheck")" -v o="$(tail -1 "$work/rows.ours")" 'BEGIN {
        split(l, a, " "); split(o, b, " ")
        printf "list_check (ListCheck, %d rows kept): peak RSS %.1f MB, %.1f s; ours -c: %.1f MB, %.1f s\n",
            1000000, a[1] / 1024, a[2], b[1] / 1024, b[2]
        printf "goal list_check < 250 MB: %s\n", (a[1] < 250 * 1024) ? "reached" : "NOT reached" }'
    tail -1 "$work/rows.listcheck.err"
}

echo "velko-crc32sum: $sum"
echo "processor: $(lscpu | sed -n 's/^Model name: *//p') ($(nproc) CPUs), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
# (Called plainly, not inside && or ||, so that set -e holds in the parts.)
for part in many million big check rows; do
    if [ -z "$only" ]; then [ "$part" != check ] && [ "$part" != rows ] || continue; else [ "$only" = "$part" ] || continue; fi
    "part_$part"
    echo
done
