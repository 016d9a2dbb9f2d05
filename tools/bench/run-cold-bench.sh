#!/bin/bash
# Times the job on a file that is not in the page cache, as on a real disk: once at the
# disk's own speed and once with reads throttled, each against `cat` of the same file
# under the same conditions, which is the least any tool that reads the file can take.
# Needs root (to drop the page cache and to throttle through a blkio cgroup); says why it
# could not run otherwise, and exits 0 so that the rest of the bench stands.
#
# Settings, from the environment:
#   COLD_BENCH_CORPUS     LINES,REPEAT_SHARE,GBK_SHARE,SEED (default 50000000,0.3,0.0,3)
#   COLD_BENCH_RUNS       runs per row, the median is reported (default 3)
#   COLD_BENCH_READ_MBPS  the throttled read rate in MB/s, 10^6 bytes (default 200)
#   BENCH_JOB             the txtdedup-bench to time (default build/native/bench/txtdedup-bench)
# Appends its table to build/bench/bench.md when that exists, and writes build/bench/cold.md.
set -euo pipefail
cd "$(dirname "$0")/../.."

corpus=${COLD_BENCH_CORPUS:-50000000,0.3,0.0,3}
runs=${COLD_BENCH_RUNS:-3}
read_mbps=${COLD_BENCH_READ_MBPS:-200}
job=${BENCH_JOB:-build/native/bench/txtdedup-bench}
corpus_tool=build/native/bench/txtdedup-corpus
bench_dir=build/bench
corpus_dir=$bench_dir/corpus
table=$bench_dir/cold.md

die() { echo "run-cold-bench: $*" >&2; exit 1; }
# Not an error: the machine does not allow it. Said in the table and on the terminal.
cannot() {
  mkdir -p "$bench_dir"
  printf '## Cold cache\n\nNot measured: %s.\n' "$1" >"$table"
  echo "run-cold-bench: cold-cache rows not measured: $1" >&2
  [[ ! -f $bench_dir/bench.md ]] || { echo; cat "$table"; } >>"$bench_dir/bench.md"
  exit 0
}

[[ $runs =~ ^[1-9][0-9]*$ ]] || die "COLD_BENCH_RUNS must be a positive number, not '$runs'"
[[ $read_mbps =~ ^[1-9][0-9]*$ ]] || die "COLD_BENCH_READ_MBPS must be a positive number"
IFS=, read -r lines repeat gbk seed extra <<<"$corpus"
[[ $lines =~ ^[1-9][0-9]*$ && -n ${seed:-} && -z ${extra:-} ]] ||
  die "COLD_BENCH_CORPUS '$corpus' is not LINES,REPEAT_SHARE,GBK_SHARE,SEED"
for tool in "$job" "$corpus_tool"; do
  command -v "$tool" >/dev/null || die "$tool is missing (make bench builds and installs it)"
done

((EUID == 0)) || cannot "dropping the page cache and throttling need root"
[[ -w /proc/sys/vm/drop_caches ]] || cannot "/proc/sys/vm/drop_caches is not writable here"

mkdir -p "$corpus_dir"
file=$corpus_dir/corpus-$lines-$repeat-$gbk-$seed.txt
if [[ ! -f $file ]]; then
  echo "Generating $file"
  "$corpus_tool" "$lines" "$repeat" "$gbk" "$seed" >"$file.part"
  mv "$file.part" "$file"
fi

# The whole disk that holds the file: throttles apply to disks, not to partitions.
device=$(df --output=source "$file" | tail -n 1)
disk=$(lsblk -no PKNAME "$device" 2>/dev/null | head -n 1)
[[ -n $disk ]] && disk=/dev/$disk || disk=$device
[[ -b $disk ]] || cannot "$file is on $device, not on a block device that can be throttled"
disk_number=$(lsblk -dno MAJ:MIN "$disk" | tr -d ' ')

# A cgroup of our own whose reads from that disk are throttled; v1 blkio or v2 io.
group=
throttle_file=
throttle_value=
read_bps=$((read_mbps * 1000000))
if [[ -d /sys/fs/cgroup/blkio ]]; then
  group=/sys/fs/cgroup/blkio/txtdedup-cold-bench
  throttle_file=blkio.throttle.read_bps_device
  throttle_value="$disk_number $read_bps"
elif grep -qw io /sys/fs/cgroup/cgroup.controllers 2>/dev/null; then
  group=/sys/fs/cgroup/txtdedup-cold-bench
  throttle_file=io.max
  throttle_value="$disk_number rbps=$read_bps"
fi
throttled=1
if [[ -z $group ]] || ! mkdir -p "$group" 2>/dev/null ||
  ! echo "$throttle_value" >"$group/$throttle_file" 2>/dev/null; then
  throttled=0
  echo "run-cold-bench: cannot throttle reads here (no blkio or io cgroup); cold rows only" >&2
fi
cleanup() { [[ -z $group ]] || rmdir "$group" 2>/dev/null || true; }
trap cleanup EXIT

# One run with a cold page cache; in the throttled group when asked. Prints the elapsed
# seconds, to the millisecond (GNU time's hundredths are too coarse for a small corpus).
cold_run() { # throttle(0|1) command...
  local throttle=$1 start end
  shift
  rm -f "${file}_OK.txt"
  sync
  echo 3 >/proc/sys/vm/drop_caches
  start=$(date +%s%N)
  if ((throttle)); then
    bash -c 'echo $$ >"$0/cgroup.procs" && exec "$@"' "$group" "$@" >/dev/null 2>&1
  else
    "$@" >/dev/null 2>&1
  fi
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f\n", ns / 1e9 }'
  rm -f "${file}_OK.txt"
}

median() {
  tr -s ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

declare -A seconds
conditions=(cold)
((throttled == 0)) || conditions+=(throttled)
for ((run = 1; run <= runs; run++)); do
  for condition in "${conditions[@]}"; do
    throttle=$([[ $condition == throttled ]] && echo 1 || echo 0)
    for tool in cat txtdedup; do
      if [[ $tool == cat ]]; then
        result=$(cold_run "$throttle" cat "$file")
      else
        result=$(cold_run "$throttle" "$job" "$file")
      fi
      echo "cold bench, run $run/$runs, $condition: $tool: $result s"
      seconds[$condition|$tool]+="$result "
    done
  done
done

bytes=$(stat -c %s "$file")
{
  echo "## Cold cache"
  echo
  echo "$(basename "$file") ($(awk -v b="$bytes" 'BEGIN { printf "%.1f MB", b / 1e6 }')) on" \
    "$disk, the page cache dropped before every run; median of $runs, elapsed seconds."
  echo
  echo "| reads | cat | txtdedup | txtdedup / cat |"
  echo "| --- | ---: | ---: | ---: |"
  for condition in "${conditions[@]}"; do
    label=$([[ $condition == throttled ]] && echo "throttled to $read_mbps MB/s" ||
      echo "the disk's own speed")
    cat_time=$(median "${seconds[$condition|cat]}")
    job_time=$(median "${seconds[$condition|txtdedup]}")
    echo "| $label | $cat_time | $job_time |" \
      "$(awk -v c="$cat_time" -v j="$job_time" 'BEGIN { if (c > 0) printf "%.2f", j / c; else print "–" }') |"
  done
  if ((throttled == 0)); then
    echo
    echo "Throttled reads not measured: no blkio or io cgroup here."
  fi
} >"$table"
[[ ! -f $bench_dir/bench.md ]] || { echo; cat "$table"; } >>"$bench_dir/bench.md"
echo "Wrote $table"
