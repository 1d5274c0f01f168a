# Sourced by the comparison scripts. best_seconds RUNS COMMAND prints the shortest wall-clock
# time, in seconds, of RUNS runs of a shell command, its output thrown away.
best_seconds() {
  local runs=$1 best= start end i
  for ((i = 0; i < runs; ++i)); do
    start=$(date +%s.%N)
    bash -c "$2" > /dev/null 2>&1
    end=$(date +%s.%N)
    best=$(echo "$start $end ${best:-999}" | awk '{t = $2 - $1; print (t < $3 ? t : $3)}')
  done
  echo "$best"
}
