# SPDX-License-Identifier: BSL-1.0
# The gnuplot script of a run's chart, in parts that chart.py fills ($name) and
# puts together: the head, then a panel of ratio bars for the lock and for each
# string peer, then the growth panel. A "#: name" line opens each part; the
# plot parts are the items of one panel's plot command.
#: head
set terminal $terminal size 1600,$height noenhanced font 'sans,11' background '#ffffff'
set output '$output'
set multiplot title "$title" font 'sans,13'
set style fill solid 0.9 noborder
set grid ytics lc rgb '#dddddd'
set key at graph 1, graph 1.01 right bottom horizontal samplen 2
set style textbox opaque fc rgb '#ffffff' noborder margins 0.5,0.5
set lmargin at screen 0.05
set rmargin at screen 0.98
#: ratios
set tmargin at screen $top
set bmargin at screen $bottom
unset title
unset label
set label 1 '$title' at graph 0, graph 1.07 left noenhanced font 'sans,12'
set logscale y
set yrange [$y_low:$y_high]
set ytics $ytics
set xrange [-0.6:$x_high]
set xtics ($tics) rotate by 30 right nomirror font 'sans,10'
unset arrow
#: goal
set arrow from $x0,$bar to $x1,$bar nohead lc rgb '#d62728' lw 2 dt 2 front
#: plot one
1 with lines lc rgb '#000000' lw 1.5 notitle
#: plot legend
NaN with boxes lc rgb '$colour' title '$label'
#: plot goal legend
NaN with lines lc rgb '#d62728' lw 2 dt 2 title 'goal: at most $bars'
#: plot bars
'$data' using 1:2:3:4:5:6:7 notitle with boxxyerror lc rgb variable
#: plot error bars
'$data' using 1:2:3:4 notitle with yerrorbars lc rgb '#333333' pt 0 lw 1
#: plot off the scale
'$data' using 1:2:3 notitle with labels boxed rotate by 90 $side font 'sans,8' tc rgb '#000000'
#: growth
set tmargin at screen $top
set bmargin at screen $bottom
unset label
set label 1 'single-unit appends from empty: time per append against the final length (log-log; absolute times)' at graph 0, graph 1.07 left noenhanced font 'sans,12'
set key at graph 0.02, graph 0.98 left top vertical box opaque
unset arrow
set logscale xy
set xrange [*:*]
set yrange [*:*]
set ytics auto
set xtics auto nomirror rotate by 0 font 'sans,11'
set format x '%.0s%c'
set format y '%g'
set autoscale xfix
set xlabel 'final length, units'
set ylabel 'ns per append'
#: plot growth
'$data' using 1:2 with linespoints lw 2 pt 7 ps 0.6 lc rgb '$colour' ${dashes}title '$label'
#: plot growth error bars
'$data' using 1:2:3:4 with yerrorbars lc rgb '$colour' pt 0 notitle
#: tail
unset multiplot
