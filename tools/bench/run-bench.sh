#!/bin/bash
# Times the job against other line-dedup tools on generated corpora, whole process under
# GNU time, median of the runs, runs alternating between tools so that a load spike on
# the shared machine hits every tool alike. Writes build/bench/bench.md (the table) and
# build/bench/bench.png (seconds against lines). Beside the peers, two rows show how far the
# job is from the floor: the job without transparent large pages (txtdedup-small-pages), as
# on Windows without the "lock pages in memory" right, and cp of the file.
#
# Settings, from the environment (or the make command line):
#   BENCH_SIZES  corpora, space-separated, each
#                LINES[,REPEAT_SHARE[,GBK_SHARE[,SEED[,ENCODING]]]] as txtdedup-corpus
#                takes them, ENCODING its --encoding (default: the standard set below)
#   BENCH_RUNS   runs per tool and corpus, the median is reported (default 5)
#   BENCH_SLOW_PEERS_MAX_LINES  mawk and gawk only on corpora up to this many lines
#                (default 10000000: on 50M lines they take minutes)
#   BENCH_JOB    the txtdedup-bench to time (default build/native/bench/txtdedup-bench)
#   BENCH_COLD   0 leaves out the cold-cache rows of tools/bench/run-cold-bench.sh
#                (default 1; that script's own settings apply)
#   BENCH_DUCKDB 0 leaves out DuckDB (default 1: tools/bench/duckdb/dedupe.js, its package
#                installed with npm ci under build/bench/duckdb on first use)
#   BENCH_PAST_MEMORY  0 leaves out the rows held to 1 GB of memory (default 1): the job's
#                --memory-mb 1024, where it takes that option, and DuckDB's memory_limit
# Every txtdedup and DuckDB output is compared with cmp to the job's first output on the
# corpus; a difference is marked in the table and told in its notes. A tool that fails or
# refuses a corpus is marked failed there, with its last words in the notes.
# Quick run: BENCH_SIZES=200000 BENCH_RUNS=1 tools/bench/run-bench.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

# Every peer compares bytes, as the job does; in a UTF-8 locale sort would collate and
# gawk would decode the GBK corpora as characters.
export LC_ALL=C

sizes=("1000000,0.3,0.0,4" "10000000,0.3,0.0,1" "10000000,0.3,1.0,2" "10000000,0.3,1.0,2,utf-8"
       "50000000,0.3,0.0,3" "100000000,0.3,0.0,5" "260000000,0.3,0.0,9")
[[ -z ${BENCH_SIZES:-} ]] || read -r -a sizes <<<"$BENCH_SIZES"
runs=${BENCH_RUNS:-5}
slow_peers_max_lines=${BENCH_SLOW_PEERS_MAX_LINES:-10000000}
job=${BENCH_JOB:-build/native/bench/txtdedup-bench}
with_duckdb=${BENCH_DUCKDB:-1}
past_memory=${BENCH_PAST_MEMORY:-1}
corpus_tool=build/native/bench/txtdedup-corpus
small_pages=build/native/bench/txtdedup-small-pages
unique=/usr/sbin/unique
bench_dir=build/bench
corpus_dir=$bench_dir/corpus
work_dir=$bench_dir/work
log_dir=$bench_dir/logs
duckdb_dir=$bench_dir/duckdb
duckdb_temp=$bench_dir/duckdb-temp
# The first output of the job on the corpus at hand, which the others are compared with.
reference=$work_dir/txtdedup-output.txt

die() { echo "run-bench: $*" >&2; exit 1; }

[[ $runs =~ ^[1-9][0-9]*$ ]] || die "BENCH_RUNS must be a positive number, not '$runs'"
[[ $slow_peers_max_lines =~ ^[0-9]+$ ]] || die "BENCH_SLOW_PEERS_MAX_LINES must be a number"
for tool in "$job" "$corpus_tool" "$unique" /usr/bin/time mawk gawk sort gnuplot; do
  command -v "$tool" >/dev/null || die "$tool is missing (make bench builds and installs it)"
done

mkdir -p "$corpus_dir" "$work_dir" "$log_dir"
rm -f "$work_dir"/* "$log_dir"/* "$bench_dir"/bench.{md,png,dat}

cores=$(nproc)
cpu_model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
[[ -n $cpu_model ]] || cpu_model=$(lscpu | sed -n 's/^Model name:[[:space:]]*//p' | head -n 1)
[[ -n $cpu_model ]] || cpu_model="unknown CPU"
sort_threads=$((cores < 8 ? cores : 8)) # GNU sort's own default
notes=()

# --- The job's thread option: probed, since older builds take only FILE.
probe=$work_dir/probe.txt
printf 'a\r\nb\r\na\r\n' >"$probe"
if "$job" --threads 1 "$probe" >/dev/null 2>&1 && [[ -f ${probe}_OK.txt ]]; then
  job_rows=("txtdedup 1")
  ((cores == 1)) || job_rows+=("txtdedup $cores")
else
  job_rows=("txtdedup default")
  notes+=("**Warning:** this txtdedup-bench has no \`--threads\` option: it ran with its own")
  notes[-1]+=" default thread count, shown as \"default\"."
  echo "run-bench: warning: $job takes no --threads option; timing its default only" >&2
fi
rm -f "${probe}_OK.txt"

# The job on small pages, beside its run on all cores: only where the launcher runs.
if why=$("$small_pages" true 2>&1); then
  job_rows+=("txtdedup-small-pages ${job_rows[-1]#* }")
else
  [[ -x $small_pages ]] || why="$small_pages is missing (it is built on Linux only)"
  notes+=("No row for the job on small pages: $why.")
fi

# The job held to 1 GB: probed the same way.
if ((past_memory)); then
  if "$job" --memory-mb 1024 "$probe" >/dev/null 2>&1 && [[ -f ${probe}_OK.txt ]]; then
    job_rows+=("txtdedup-1gb ${job_rows[-1]#* }")
  else
    notes+=("This txtdedup-bench has no \`--memory-mb\` option: no row for the job held to 1 GB.")
  fi
fi
rm -f "$probe" "${probe}_OK.txt"

# --- DuckDB: its package at the version of the committed lock, installed once.
duckdb_rows=()
install_duckdb() {
  local lock=tools/bench/duckdb/package-lock.json installed=$duckdb_dir/installed-lock.json
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    echo "node and npm are not installed"
    return 1
  fi
  cmp -s "$lock" "$installed" 2>/dev/null && return 0
  mkdir -p "$duckdb_dir"
  rm -f "$installed"
  cp tools/bench/duckdb/package.json "$lock" "$duckdb_dir/"
  echo "Installing DuckDB (npm ci in $duckdb_dir)" >&2
  if ! (cd "$duckdb_dir" && npm ci --no-audit --no-fund --loglevel=error) \
    >"$log_dir/npm-ci.log" 2>&1; then
    echo "npm ci failed, see $log_dir/npm-ci.log"
    return 1
  fi
  cp "$lock" "$installed"             # only now: a failed install is tried again
}
if ((with_duckdb)); then
  if why=$(install_duckdb); then
    export NODE_PATH=$duckdb_dir/node_modules
    duckdb_version=$(node -p 'require("@duckdb/node-api").version()')
    duckdb_package=$(node -p 'require("@duckdb/node-api/package.json").version')
    duckdb_rows=("duckdb $cores")
    ((past_memory == 0)) || duckdb_rows+=("duckdb-1gb $cores")
    mkdir -p "$duckdb_temp"
  else
    notes+=("**Warning:** DuckDB not run: $why.")
    echo "run-bench: warning: DuckDB not run: $why" >&2
  fi
fi

rows=("${job_rows[@]}" "${duckdb_rows[@]}" "unique 1" "mawk 1" "gawk 1" "sort $sort_threads"
      "cp 1")

# --- Corpora: cached under their arguments, generated only when missing.
human_lines() { # 1000000 -> 1M, 200000 -> 200k, 1500000 -> 1.5M
  awk -v n="$1" 'BEGIN { unit = ""; if (n >= 1e6) { n /= 1e6; unit = "M" }
                         else if (n >= 1e3) { n /= 1e3; unit = "k" }
                         s = sprintf("%.3f", n); sub(/\.?0+$/, "", s); print s unit }'
}
corpus_kind() { # gbk_share encoding
  awk -v g="$1" -v e="$2" 'BEGIN { c = (e == "gbk") ? "GBK" : toupper(e)
                                   if (g <= 0) print "ASCII"; else if (g >= 1) print c
                                   else printf "%s %g%%\n", c, g * 100 }'
}
free_bytes() { df -B1 --output=avail "$bench_dir" | tail -n 1; }
gigabytes() { awk -v b="$1" 'BEGIN { printf "%.1f GB", b / 1e9 }'; }

corpora=()                             # ids, in the order given
declare -A corpus_file corpus_name corpus_lines corpus_args corpus_bytes corpus_skipped corpus_ascii
declare -A corpus_encoding
for entry in "${sizes[@]}"; do
  IFS=, read -r lines repeat gbk seed encoding extra <<<"$entry"
  [[ $lines =~ ^[1-9][0-9]*$ && -z ${extra:-} ]] ||
    die "BENCH_SIZES entry '$entry' is not LINES[,REPEAT_SHARE[,GBK_SHARE[,SEED[,ENCODING]]]]"
  repeat=${repeat:-0.3} gbk=${gbk:-0.0} seed=${seed:-1} encoding=${encoding:-gbk}
  id="$lines-$repeat-$gbk-$seed"
  [[ $encoding == gbk ]] || id+="-$encoding"
  corpora+=("$id")
  corpus_file[$id]=$corpus_dir/corpus-$id.txt
  corpus_name[$id]="$(human_lines "$lines") $(corpus_kind "$gbk" "$encoding")"
  corpus_lines[$id]=$lines
  corpus_args[$id]="$lines $repeat $gbk $seed"
  [[ $encoding == gbk ]] || corpus_args[$id]="--encoding $encoding ${corpus_args[$id]}"
  corpus_ascii[$id]=$(awk -v g="$gbk" 'BEGIN { print (g <= 0) ? 1 : 0 }')
  corpus_encoding[$id]=$encoding

  # About 12.5 bytes a line at most (15 in UTF-8 or UTF-16); the job's first output is kept
  # to compare the others with, each run writes up to one more file of that size, sort -u
  # as much again in temporary files, and DuckDB held to 1 GB spills its table and its
  # groups: 10.4 GB for the 1.9 GB of 160M lines.
  per_line=13
  [[ $encoding == gbk ]] || per_line=16
  estimate=$((lines * per_line))
  needed=$((3 * estimate + 256 * 1024 * 1024))
  [[ ! " ${rows[*]} " =~ " duckdb-1gb " ]] || needed=$((needed + 6 * estimate))
  [[ -f ${corpus_file[$id]} ]] || needed=$((needed + estimate))
  if (($(free_bytes) < needed)); then
    corpus_skipped[$id]="short of disk space: needs $(gigabytes "$needed") free"
    echo "run-bench: skipping ${corpus_name[$id]}: ${corpus_skipped[$id]}," \
      "has $(gigabytes "$(free_bytes)")" >&2
    continue
  fi
  if [[ ! -f ${corpus_file[$id]} ]]; then
    echo "Generating ${corpus_name[$id]} (txtdedup-corpus ${corpus_args[$id]})"
    # Written aside and renamed, so that an interrupted run leaves no half corpus cached.
    read -r -a corpus_arguments <<<"${corpus_args[$id]}"
    "$corpus_tool" "${corpus_arguments[@]}" >"${corpus_file[$id]}.part"
    mv "${corpus_file[$id]}.part" "${corpus_file[$id]}"
  fi
  corpus_bytes[$id]=$(stat -c %s "${corpus_file[$id]}")
done

# --- Runs.
# One run of ROW (tool and threads) on corpus ID; prints "seconds peak_kib check", or
# "failed STATUS" (the exit status; 0 when it gave no output). The check is how the output
# compares with the job's first one on the corpus: same, differs (cmp's words in
# $work_dir/cmp.txt), reference (it is the first), none (no first to compare with) or -
# (not compared: the peers split lines at LF, or sort them).
time_run() { # row id log
  local tool=${1% *} threads=${1#* } id=$2 log=$3 out=$work_dir/out.txt
  local file=${corpus_file[$2]} times=$work_dir/time.txt status=0 check=-
  local -a command
  case $tool in
    txtdedup | txtdedup-1gb | txtdedup-small-pages)
      # A UTF-8 locale only for its log, so that a refusal can be quoted in the notes.
      command=(env LC_ALL=C.UTF-8)
      [[ $tool != txtdedup-small-pages ]] || command+=("$small_pages")
      command+=("$job")
      [[ $threads == default ]] || command+=(--threads "$threads")
      [[ $tool != txtdedup-1gb ]] || command+=(--memory-mb 1024)
      command+=("$file")
      out=${file}_OK.txt ;;
    duckdb | duckdb-1gb)
      command=(node tools/bench/duckdb/dedupe.js --temp-dir "$duckdb_temp")
      [[ $tool != duckdb-1gb ]] || command+=(--memory-limit 1GB)
      command+=(--encoding "$(duckdb_encoding "$id")" "$file" "$out") ;;
    unique) command=("$unique" "$out") ;;
    mawk | gawk) command=("$tool" "!seen[\$0]++" "$file") ;;
    sort) command=(sort -u -T "$work_dir" "$file") ;;
    # Beside the file, as the job writes its output; never a clone, which reads nothing.
    cp)
      out=${file}_cp.txt
      command=(cp --reflink=never "$file" "$out") ;;
  esac
  rm -f "$out"
  case $tool in
    txtdedup* | duckdb* | cp)
      /usr/bin/time -f '%e %M' -o "$times" "${command[@]}" >"$log" 2>&1 || status=$? ;;
    unique) /usr/bin/time -f '%e %M' -o "$times" "${command[@]}" <"$file" >"$log" 2>&1 ||
      status=$? ;;
    *) /usr/bin/time -f '%e %M' -o "$times" "${command[@]}" >"$out" 2>"$log" || status=$? ;;
  esac
  # The job logs a failure and still exits 0: its missing output tells.
  local gave_output=0
  [[ -f $out ]] && gave_output=1
  if ((status == 0 && gave_output)) && [[ $tool == txtdedup* || $tool == duckdb* ]]; then
    if [[ $tool == txtdedup* && ! -f $reference ]]; then
      mv "$out" "$reference"
      check=reference
    elif [[ ! -f $reference ]]; then
      check=none
    elif cmp "$reference" "$out" >"$work_dir/cmp.txt" 2>&1; then
      check=same
    else
      check=differs
    fi
  fi
  rm -f "$out"                         # the next corpus may need the room
  rm -rf "${duckdb_temp:?}"/*          # what DuckDB may have left there when it failed
  if ((status == 0 && gave_output)); then
    echo "$(tail -n 1 "$times") $check"
  else
    echo "failed $status"
  fi
}

# The corpus's encoding as dedupe.js names it: GBK, which is not UTF-8, read byte for byte.
duckdb_encoding() { # id
  case ${corpus_encoding[$1]} in
    gbk) ((${corpus_ascii[$1]})) && echo utf-8 || echo latin-1 ;;
    *) echo "${corpus_encoding[$1]}" ;;
  esac
}

# Why ROW failed, from its log: the job's last message, or the tool's first line.
failure_words() { # row log status
  local words
  case ${1% *} in
    txtdedup*) words=$(grep -a '^ -.' "$2" | tail -n 1 | sed 's/^ -//') ;;
    *) words=$(grep -a -m 1 . "$2") ;;
  esac
  [[ -n $words ]] || words=$(grep -a -m 1 . "$2") # the launcher's words, if not the job's
  [[ -n $words ]] || words="no message"
  words=${words:0:200}
  ((${3:-0} == 0)) && echo "$words, no output" || echo "$words, exit status $3"
}

# cmp's words on the output against the job's: where they first differ.
difference_words() {
  local words
  words=$(cat "$work_dir/cmp.txt")
  case $words in
    *"EOF on $reference"*) echo "longer than txtdedup's, which ends after${words##*after}" ;;
    *EOF*) echo "shorter than txtdedup's: ends after${words##*after}" ;;
    *differ:*) echo "first differs from txtdedup's at${words##*differ:}" ;;
    *) echo "$words" ;;
  esac
}

median() { # "values separated by spaces"
  tr -s ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

declare -A seconds peak_kib failed differs unchecked
skipped_slow=0
runs_for() { # row corpus: whether ROW runs on CORPUS at all
  local tool=${1% *}
  [[ -z ${corpus_skipped[$2]:-} ]] || return 1
  [[ $tool != mawk && $tool != gawk ]] || ((${corpus_lines[$2]} <= slow_peers_max_lines))
}

for id in "${corpora[@]}"; do
  [[ -z ${corpus_skipped[$id]:-} ]] || continue
  rm -f "$reference"
  for ((run = 1; run <= runs; run++)); do
    for row in "${rows[@]}"; do
      runs_for "$row" "$id" || continue
      log=$log_dir/${row// /-}-$id.log
      result=$(time_run "$row" "$id" "$log")
      read -r run_seconds run_kib check <<<"$result"
      if [[ $run_seconds == failed ]]; then
        failed[$row|$id]=$(failure_words "$row" "$log" "$run_kib")
        echo "${corpus_name[$id]}, run $run/$runs: $row: failed: ${failed[$row|$id]}"
        continue
      fi
      echo "${corpus_name[$id]}, run $run/$runs: $row: $run_seconds s, $run_kib KiB, output $check"
      seconds[$row|$id]+="$run_seconds "
      peak_kib[$row|$id]+="$run_kib "
      case $check in
        differs) differs[$row|$id]=$(difference_words) ;;
        none) unchecked[$row|$id]=1 ;;
      esac
    done
  done
done
rm -f "$reference"
for id in "${corpora[@]}"; do
  [[ -n ${corpus_skipped[$id]:-} ]] || ((${corpus_lines[$id]} <= slow_peers_max_lines)) ||
    skipped_slow=1
done

# --- Table.
row_label() {
  case ${1% *} in
    txtdedup) echo txtdedup ;;
    txtdedup-1gb) echo "txtdedup, \`--memory-mb 1024\`" ;;
    txtdedup-small-pages) echo "txtdedup, small pages" ;;
    duckdb) echo "DuckDB $duckdb_version" ;;
    duckdb-1gb) echo "DuckDB $duckdb_version, memory_limit 1 GB" ;;
    unique) echo "unique (john)" ;;
    mawk) echo "mawk '!seen[\$0]++'" ;;
    gawk) echo "gawk '!seen[\$0]++'" ;;
    sort) echo "sort -u" ;;
    cp) echo "cp of the file" ;;
  esac
}
footnote() { # row: the mark of its note
  case ${1% *} in
    sort) echo " ¹" ;;
    duckdb*) echo " ³" ;;
    txtdedup-small-pages) echo " ⁴" ;;
    cp) echo " ⁵" ;;
  esac
}
# The cell of ROW on CORPUS for one measure: median seconds, ratio or memory.
cell() { # measure row corpus
  local measure=$1 row=$2 id=$3
  if [[ -n ${corpus_skipped[$id]:-} ]]; then echo "–"; return; fi
  if ! runs_for "$row" "$id"; then echo "skipped ²"; return; fi
  if [[ -n ${failed[$row|$id]:-} || -z ${seconds[$row|$id]:-} ]]; then echo failed; return; fi
  local time
  time=$(median "${seconds[$row|$id]}")
  # GNU time cuts elapsed time to hundredths: 0.00 is under 0.01 s (cp of a small file).
  case $measure in
    seconds)
      awk -v t="$time" 'BEGIN { if (t > 0) printf "%.2f", t; else printf "< 0.01" }'
      [[ -z ${differs[$row|$id]:-} ]] || printf ' ≠'
      [[ -z ${unchecked[$row|$id]:-} ]] || printf ' ?' ;;
    ratio)
      local unique_time=
      [[ -n ${seconds[unique 1|$id]:-} && -z ${failed[unique 1|$id]:-} ]] &&
        unique_time=$(median "${seconds[unique 1|$id]}")
      awk -v u="$unique_time" -v t="$time" \
        'BEGIN { if (u == "") print "–"; else if (t <= 0) printf "> %.2f×", u / 0.01
                 else printf "%.2f×", u / t }' ;;
    memory)
      awk -v k="$(median "${peak_kib[$row|$id]}")" -v b="${corpus_bytes[$id]}" \
        'BEGIN { printf "%.2f×", k * 1024 / b }' ;;
  esac
}

table=$bench_dir/bench.md
{
  echo "# TxtDedup bench: $cores logical processors, $cpu_model"
  echo
  revision=$(git describe --always --dirty 2>/dev/null || echo "(no git)")
  echo "Median of $runs run(s), whole process, timed by GNU time (elapsed seconds, peak" \
    "resident memory); runs alternate between the tools. txtdedup $revision," \
    "$(date -u '+%Y-%m-%d %H:%M UTC')."
  echo
  echo "| corpus | lines | size | txtdedup-corpus arguments |"
  echo "| --- | ---: | ---: | --- |"
  for id in "${corpora[@]}"; do
    size="–"
    [[ -z ${corpus_bytes[$id]:-} ]] ||
      size=$(awk -v b="${corpus_bytes[$id]}" 'BEGIN { printf "%.1f MB", b / 1e6 }')
    [[ -z ${corpus_skipped[$id]:-} ]] || size="skipped: ${corpus_skipped[$id]}"
    echo "| ${corpus_name[$id]} | ${corpus_lines[$id]} | $size | \`${corpus_args[$id]}\` |"
  done
  echo
  header="| tool | threads"
  rule="| --- | ---:"
  for measure in "(s)" "× unique" "memory"; do
    for id in "${corpora[@]}"; do
      header+=" | ${corpus_name[$id]} $measure"
      rule+=" | ---:"
    done
  done
  echo "$header |"
  echo "$rule |"
  for row in "${rows[@]}"; do
    line="| $(row_label "$row")$(footnote "$row") | ${row#* }"
    for measure in seconds ratio memory; do
      for id in "${corpora[@]}"; do line+=" | $(cell $measure "$row" "$id")"; done
    done
    echo "$line |"
  done
  echo
  echo "- **(s)**: median seconds. **× unique**: unique's time over the tool's time, so 2.00×" \
    "is twice as fast as unique. **memory**: peak resident memory over the file's size."
  echo "- ¹ sort -u sorts its output: not the same job, the others keep the first" \
    "occurrences in their order. GNU sort uses up to 8 threads by default."
  ((skipped_slow == 0)) ||
    echo "- ² mawk and gawk are not run on corpora over $slow_peers_max_lines lines" \
      "(BENCH_SLOW_PEERS_MAX_LINES): on 50M lines they take minutes."
  echo "- The peers run with LC_ALL=C, comparing bytes as txtdedup does."
  if ((${#duckdb_rows[@]})); then
    echo "- ³ DuckDB $duckdb_version (npm @duckdb/node-api $duckdb_package) on all" \
      "$cores logical processors, tools/bench/duckdb/dedupe.js: each line one VARCHAR (no" \
      "quotes, no header, rows cut at CR LF), loaded into a table, \`GROUP BY\` the line" \
      "\`ORDER BY min(rowid)\`, empty lines dropped, written with CR LF. GBK is read as" \
      "Latin-1, one character a byte; DuckDB writes UTF-8, so its output of GBK, UTF-16 and" \
      "UTF-8 with a byte-order mark is turned back into the input's encoding within the" \
      "timed run. memory_limit 1 GB spills to $duckdb_temp."
  fi
  if [[ " ${rows[*]} " =~ " txtdedup-small-pages " ]]; then
    echo "- ⁴ The job with transparent large pages turned off for its process" \
      "(prctl PR_SET_THP_DISABLE, through txtdedup-small-pages), as it runs on Windows for a" \
      "user without the \"lock pages in memory\" right; otherwise it asks Linux for large" \
      "pages for its text, line starts and buckets."
  fi
  echo "- ⁵ \`cp --reflink=never\` of the file to a new file beside it, as txtdedup writes its" \
    "output: the file read and written and nothing more, the floor for a tool that does both."
  echo "- Each txtdedup and DuckDB output is compared with cmp to txtdedup's first output on" \
    "the corpus; **≠** marks an output that differs, **?** one not compared for want of" \
    "txtdedup's."
  for row in "${rows[@]}"; do
    for id in "${corpora[@]}"; do
      name="$(row_label "$row"), threads ${row#* }"
      [[ -z ${differs[$row|$id]:-} ]] ||
        echo "- **≠ $name on ${corpus_name[$id]}:** ${differs[$row|$id]}."
      [[ -z ${failed[$row|$id]:-} ]] ||
        echo "- **$name failed on ${corpus_name[$id]}:** ${failed[$row|$id]//|//}" \
          "(log: $log_dir/${row// /-}-$id.log)."
    done
  done
  echo "- The last run's output of each tool on each corpus (txtdedup: its log and stage" \
    "times) is in $log_dir/."
  for note in "${notes[@]}"; do echo "- $note"; done
} >"$table"

# --- Plot: seconds against lines, on the ASCII corpora (one growth curve); on all of them
# when none is ASCII.
plot_data=$bench_dir/bench.dat
plot_all=1
for id in "${corpora[@]}"; do ((${corpus_ascii[$id]} == 0)) || plot_all=0; done
: >"$plot_data"
for row in "${rows[@]}"; do
  points=$(for id in "${corpora[@]}"; do
    ((plot_all || ${corpus_ascii[$id]})) || continue
    [[ -n ${seconds[$row|$id]:-} && -z ${failed[$row|$id]:-} ]] || continue
    time=$(median "${seconds[$row|$id]}")
    awk -v t="$time" 'BEGIN { exit !(t > 0) }' || continue # not on a log scale
    echo "${corpus_lines[$id]} $time"
  done | sort -n)
  [[ -n $points ]] || continue
  case $row in
    "txtdedup 1") title="txtdedup, 1 thread" ;;
    txtdedup-1gb*) title="txtdedup, 1 GB" ;;
    txtdedup-small-pages*) title="txtdedup, small pages" ;;
    duckdb-1gb*) title="DuckDB, 1 GB" ;;
    duckdb*) title="DuckDB" ;;
    txtdedup\ default) title="txtdedup" ;;
    txtdedup*) title="txtdedup, ${row#* } threads" ;;
    sort*) title="sort -u (sorts)" ;;
    cp*) title="cp of the file" ;;
    *) title=${row% *} ;;
  esac
  # Two empty lines part gnuplot's blocks; one after the last would count an empty block.
  [[ ! -s $plot_data ]] || printf '\n\n' >>"$plot_data"
  printf '"%s"\n%s\n' "$title" "$points" >>"$plot_data"
done
if [[ -s $plot_data ]]; then
  kind=$( ((plot_all)) && echo "all corpora" || echo "ASCII corpora")
  gnuplot -e "data_file='$plot_data'; png_file='$bench_dir/bench.png'" \
    -e "heading='Median seconds, $kind: $cores logical processors, ${cpu_model//\'/}'" \
    tools/bench/plot-bench.gp
else
  echo "run-bench: nothing to plot" >&2
fi

# --- Cold cache: the job against cat on a file read from the disk, appended to the table.
[[ ${BENCH_COLD:-1} == 0 ]] || tools/bench/run-cold-bench.sh

echo "Wrote $table and $bench_dir/bench.png"
