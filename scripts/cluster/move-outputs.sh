# shellcheck shell=sh
# Sourced (POSIX sh) by the tasks of slurm-convert.sh and the runs of
# ssh-convert.sh, which find it in their state folder beside OUTDIR.
#
# move_outputs STAGE OUTDIR moves what a task wrote below its own folder
# STAGE to the same places below OUTDIR: hard links where the two share a
# file system, copies otherwise; an output already there is replaced. No
# link already in OUTDIR is followed: each folder is entered from its parent
# once it is seen to be a folder and not a link (and checked to be the one
# seen), and the outputs are made in it by their names alone, so that an
# output named like a link replaces the link instead of writing through it.
# The folders keep their modes (OUTDIR's own among them); new ones get the
# umask's, as pelto's outputs do. Where a folder to be entered is a link or
# a file, or an output would replace a folder, nothing is moved (all is
# checked first; a link that appears while the outputs move stops the move
# there): the name is said in one line on standard error, the status is 3.

# move_walk MODE FROM SHOWN: with the folder of OUTDIR that matches FROM as
# the current one (SHOWN is its name for messages), checks (MODE check) or
# moves (MODE move) what FROM holds. A new folder holds nothing to check.
move_walk() (
  mode=$1
  from=$2
  shown=$3
  here=$(pwd -P && echo x)
  here=${here%?x}
  for entry in "$from"/* "$from"/.[!.]* "$from"/..?*; do
    [ -e "$entry" ] || continue
    name=${entry##*/}
    if [ -d "$entry" ]; then
      if [ -L "$name" ] || { [ -e "$name" ] && [ ! -d "$name" ]; }; then
        echo "move-outputs: $shown/$name is a link or a file, not a folder: no output goes through it" >&2
        return 3
      fi
      if [ ! -e "$name" ]; then
        [ "$mode" = move ] || continue
        # Made at the same moment by another task: it must still be a folder.
        mkdir -- "$name" 2>/dev/null || { [ -d "$name" ] && [ ! -L "$name" ]; } ||
          { echo "move-outputs: cannot make the folder $shown/$name" >&2; return 3; }
      fi
      (
        case $here in
          */) expected=$here$name ;;
          *) expected=$here/$name ;;
        esac
        cd -P -- "./$name" 2>/dev/null || { echo "move-outputs: cannot enter $shown/$name" >&2; exit 3; }
        now=$(pwd -P && echo x)
        [ "${now%?x}" = "$expected" ] ||
          { echo "move-outputs: $shown/$name was replaced by a link while it was entered" >&2; exit 3; }
        move_walk "$mode" "$entry" "$shown/$name"
      ) || return 3
    elif [ -d "$name" ] && [ ! -L "$name" ]; then
      echo "move-outputs: $shown/$name is a folder where an output goes" >&2
      return 3
    fi
  done
  [ "$mode" = move ] || return 0
  find "$from" -mindepth 1 -maxdepth 1 ! -type d \
    -exec cp -al --remove-destination -t . -- {} + 2>/dev/null ||
    find "$from" -mindepth 1 -maxdepth 1 ! -type d \
      -exec cp -a --no-preserve=mode --remove-destination -t . -- {} + ||
    return 3
)

move_outputs() (
  cd -P -- "$2" || exit 3
  move_walk check "$1" "$2" || exit 3
  move_walk move "$1" "$2"
)
