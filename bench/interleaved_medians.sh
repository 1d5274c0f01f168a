# Sourced by the comparison scripts. interleaved_medians ROUNDS COMMAND... runs the shell
# commands one after another, ROUNDS times over, so that each meets the same load of the
# machine, and prints the median wall-clock seconds of each, a line each, in their order.
interleaved_medians() {
  local rounds=$1 round i start end
  shift
  local -a commands=("$@") times=()
  for ((round = 0; round < rounds; ++round)); do
    for ((i = 0; i < ${#commands[@]}; ++i)); do
      start=$EPOCHREALTIME
      eval "${commands[i]}" > /dev/null 2>&1
      end=$EPOCHREALTIME
      times[i]+="$start $end "
    done
  done
  for ((i = 0; i < ${#commands[@]}; ++i)); do
    echo "${times[i]}" | awk '{ for (j = 1; j < NF; j += 2) print $(j + 1) - $j }' | sort -g |
      awk '{ t[NR] = $1 } END { printf "%.6f\n", NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'
  done
}
