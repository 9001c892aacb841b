#!/usr/bin/env bash
# Checks that every include of the viewer's and the render library's sources
# looks down the floors: app -> draw -> view -> data -> korvo. A room may
# include its own headers and those of the rooms below it, never above.
# Prints each include that runs up, "file:line: room includes header", and
# fails if there is one.
#   check-floors.sh [source root]          (default: the project's root)
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

# The floor of a room, from the bottom; an unknown room is no floor.
floor() {
  case $1 in
    korvo) echo 0 ;;
    graph/data) echo 1 ;;
    graph/view) echo 2 ;;
    graph/draw) echo 3 ;;
    graph/app) echo 4 ;;
    *) echo -1 ;;
  esac
}

# The room of a path under src/: korvo, or graph/<room>.
room_of() {
  case $1 in
    korvo/*) echo korvo ;;
    graph/*/*) echo "${1%/*}" ;;
    *) echo "${1%%/*}" ;;
  esac
}

status=0
count=0
while IFS= read -r file; do
  relative=${file#"$root/src/"}
  room=$(room_of "$relative")
  own=$(floor "$room")
  if [ "$own" -lt 0 ]; then
    echo "$relative: not in a room (korvo, graph/data, graph/view, graph/draw, graph/app)"
    status=1
    continue
  fi
  while IFS=: read -r line header; do
    count=$((count + 1))
    target=$(floor "$(room_of "$header")")
    if [ "$target" -lt 0 ] || [ "$target" -gt "$own" ]; then
      echo "src/$relative:$line: $room includes $header"
      status=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
    sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/')
done < <(find "$root/src" -name '*.h' -o -name '*.cpp' | sort)
if [ $status -eq 0 ]; then
  echo "floors: $count includes, none runs up"
fi
exit $status
