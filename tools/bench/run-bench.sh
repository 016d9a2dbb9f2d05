#!/bin/bash
# Times the job against other line-dedup tools on generated corpora, whole process under
# GNU time, median of the runs, runs alternating between tools so that a load spike on
# the shared machine hits every tool alike. Writes build/bench/bench.md (the table) and
# build/bench/bench.png (seconds against lines).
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
# Quick run: BENCH_SIZES=200000 BENCH_RUNS=1 tools/bench/run-bench.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

# Every peer compares bytes, as the job does; in a UTF-8 locale sort would collate and
# gawk would decode the GBK corpora as characters.
export LC_ALL=C

sizes=("1000000,0.3,0.0,4" "10000000,0.3,0.0,1" "10000000,0.3,1.0,2" "10000000,0.3,1.0,2,utf-8"
       "50000000,0.3,0.0,3" "100000000,0.3,0.0,5")
[[ -z ${BENCH_SIZES:-} ]] || read -r -a sizes <<<"$BENCH_SIZES"
runs=${BENCH_RUNS:-5}
slow_peers_max_lines=${BENCH_SLOW_PEERS_MAX_LINES:-10000000}
job=${BENCH_JOB:-build/native/bench/txtdedup-bench}
corpus_tool=build/native/bench/txtdedup-corpus
unique=/usr/sbin/unique
bench_dir=build/bench
corpus_dir=$bench_dir/corpus
work_dir=$bench_dir/work
log_dir=$bench_dir/logs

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
rm -f "$probe" "${probe}_OK.txt"

rows=("${job_rows[@]}" "unique 1" "mawk 1" "gawk 1" "sort $sort_threads")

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

  # About 12.5 bytes a line at most (15 in UTF-8 or UTF-16); each run writes up to one more
  # file of that size, and sort -u as much again in temporary files.
  per_line=13
  [[ $encoding == gbk ]] || per_line=16
  estimate=$((lines * per_line))
  needed=$((2 * estimate + 256 * 1024 * 1024))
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
# One run of ROW (tool and threads) on FILE; prints "seconds peak_kib", or "failed".
time_run() { # row file log
  local tool=${1% *} threads=${1#* } file=$2 log=$3 out=$work_dir/out.txt
  local times=$work_dir/time.txt status=0
  local -a command
  case $tool in
    txtdedup)
      command=("$job" "$file")
      [[ $threads == default ]] || command=("$job" --threads "$threads" "$file")
      out=${file}_OK.txt ;;
    unique) command=("$unique" "$out") ;;
    mawk | gawk) command=("$tool" "!seen[\$0]++" "$file") ;;
    sort) command=(sort -u -T "$work_dir" "$file") ;;
  esac
  rm -f "$out"
  case $tool in
    txtdedup) /usr/bin/time -f '%e %M' -o "$times" "${command[@]}" >"$log" 2>&1 || status=$? ;;
    unique) /usr/bin/time -f '%e %M' -o "$times" "${command[@]}" <"$file" >"$log" 2>&1 ||
      status=$? ;;
    *) /usr/bin/time -f '%e %M' -o "$times" "${command[@]}" >"$out" 2>"$log" || status=$? ;;
  esac
  # The job logs a failure and still exits 0: its missing output tells.
  [[ $tool != txtdedup || -f $out ]] || status=1
  rm -f "$out"                         # the next corpus may need the room
  if ((status == 0)); then tail -n 1 "$times"; else echo failed; fi
}

median() { # "values separated by spaces"
  tr -s ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

declare -A seconds peak_kib failed
skipped_slow=0
runs_for() { # row corpus: whether ROW runs on CORPUS at all
  local tool=${1% *}
  [[ -z ${corpus_skipped[$2]:-} ]] || return 1
  [[ $tool != mawk && $tool != gawk ]] || ((${corpus_lines[$2]} <= slow_peers_max_lines))
}

for id in "${corpora[@]}"; do
  [[ -z ${corpus_skipped[$id]:-} ]] || continue
  for ((run = 1; run <= runs; run++)); do
    for row in "${rows[@]}"; do
      runs_for "$row" "$id" || continue
      result=$(time_run "$row" "${corpus_file[$id]}" "$log_dir/${row// /-}-$id.log")
      [[ $result == failed ]] && shown=failed || shown="${result% *} s, ${result#* } KiB"
      echo "${corpus_name[$id]}, run $run/$runs: $row: $shown"
      if [[ $result == failed ]]; then
        failed[$row|$id]=1
      else
        seconds[$row|$id]+="${result% *} "
        peak_kib[$row|$id]+="${result#* } "
      fi
    done
  done
done
for id in "${corpora[@]}"; do
  [[ -n ${corpus_skipped[$id]:-} ]] || ((${corpus_lines[$id]} <= slow_peers_max_lines)) ||
    skipped_slow=1
done

# --- Table.
row_label() {
  case ${1% *} in
    txtdedup) echo txtdedup ;;
    unique) echo "unique (john)" ;;
    mawk) echo "mawk '!seen[\$0]++'" ;;
    gawk) echo "gawk '!seen[\$0]++'" ;;
    sort) echo "sort -u ¹" ;;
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
  case $measure in
    seconds) printf '%.2f' "$time" ;;
    ratio)
      local unique_time=
      [[ -n ${seconds[unique 1|$id]:-} && -z ${failed[unique 1|$id]:-} ]] &&
        unique_time=$(median "${seconds[unique 1|$id]}")
      awk -v u="$unique_time" -v t="$time" \
        'BEGIN { if (u == "" || t <= 0) print "–"; else printf "%.2f×", u / t }' ;;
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
    line="| $(row_label "$row") | ${row#* }"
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
    echo "${corpus_lines[$id]} $(median "${seconds[$row|$id]}")"
  done | sort -n)
  [[ -n $points ]] || continue
  case $row in
    "txtdedup 1") title="txtdedup, 1 thread" ;;
    txtdedup\ default) title="txtdedup" ;;
    txtdedup*) title="txtdedup, ${row#* } threads" ;;
    sort*) title="sort -u (sorts)" ;;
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
