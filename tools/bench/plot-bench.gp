# Draws run-bench.sh's medians: seconds against lines, log-log, one line per tool.
# The data file holds one block per tool, its title quoted on the block's first line.
#   gnuplot -e "data_file='...'; png_file='...'; heading='...'" plot-bench.gp
set terminal pngcairo size 1000,650 font "sans,11"
set output png_file
set title heading
set xlabel "lines"
set ylabel "seconds (median)"
set logscale xy
set format x "%.0s%c"
set grid xtics ytics mxtics mytics lc rgb "#dddddd"
set key top left box opaque Left reverse
# A single size would give gnuplot an empty x range: widen it around the points.
set offsets graph 0.05, graph 0.05, graph 0.05, graph 0.05

# A colour of its own for each tool: gnuplot's own eight come round again at the ninth.
colours = "#9400d3 #009e73 #56b4e9 #e69f00 #f0e442 #0072b2 #e51e10 #000000 #a0522d #808080 #ff69b4 #2e8b57"

stats data_file using 1 nooutput
plot for [i = 0:STATS_blocks - 1] data_file index i using 1:2 \
  with linespoints linewidth 2 pointtype 7 pointsize 1.2 \
  linecolor rgb word(colours, i % words(colours) + 1) title columnheader(1)
