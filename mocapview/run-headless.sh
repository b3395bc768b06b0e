#!/usr/bin/env bash
# Runs mocapview on a virtual X display (Xvfb) for a few seconds, for machines
# without a display, and saves two screenshots in the build folder:
#   mocapview-intro.png  a frame of the intro
#   mocapview.png        the scene a few seconds later, with the light turned
#                        round by a middle-button drag so its marker shows
# Then it quits with 'q' and reports the program's exit status.
# usage: run-headless.sh BUILD_DIR
set -eu

if [ "${1:-}" != "--inside" ]; then
  build=$(cd "${1:?usage: run-headless.sh BUILD_DIR}" && pwd)
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" --inside "$build"
fi
build=$2
# ImageMagick's convert; another convert may come first on PATH.
convert=/usr/bin/convert
log=$build/mocapview.log

cd "$build/data"
# With no window manager GLUT would place the window partly off the screen.
../bin/mocapview -geometry 640x480+0+0 >"$log" 2>&1 &
pid=$!
trap 'kill -CONT $pid 2>/dev/null || true; kill $pid 2>/dev/null || true' EXIT

window=""
for _ in $(seq 600); do
  window=$(xdotool search --onlyvisible --name '^test window' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 $pid 2>/dev/null || { echo "run: mocapview ended early; see $log"; exit 1; }
  sleep 0.1
done
[ -n "$window" ] || { echo "run: no mocapview window appeared; see $log"; exit 1; }

# Catch an intro frame: stop the program, take the picture, and go on until
# a picture that is not all black turns up.
for _ in $(seq 200); do
  kill -STOP $pid
  xwd -id "$window" -silent >"$build/shot.xwd"
  kill -CONT $pid
  lit=$($convert "$build/shot.xwd" -format '%[fx:maxima]' info: 2>/dev/null || echo 0)
  if [ "$lit" != "0" ]; then
    $convert "$build/shot.xwd" "png:$build/mocapview-intro.png"
    break
  fi
  sleep 0.01
done

sleep 3
xdotool mousemove 320 240 mousedown 2 mousemove 500 240 mouseup 2
sleep 0.5
xwd -id "$window" -silent | $convert xwd:- "png:$build/mocapview.png"
rm -f "$build/shot.xwd"
echo "run: window title: $(xdotool getwindowname "$window")"

xdotool mousemove 320 240 key q
trap - EXIT
status=0
wait $pid || status=$?
echo "run: mocapview ended with status $status (console output in $log)"
[ -f "$build/mocapview-intro.png" ] && echo "run: intro screenshot $build/mocapview-intro.png"
echo "run: scene screenshot $build/mocapview.png"
exit $status
