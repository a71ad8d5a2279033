# Pages for the cluster tests; sourced. make_pages DIR N writes N pages below
# DIR/pages, fifty to a folder (two and three levels deep, the same file
# names in every folder), and the list of their names, each ended by a NUL,
# in DIR/list.
# Among them: names with a blank, a newline, a leading dash, and names that
# compete for one output name (a.html and a.htm, p.html and p.1.html in one
# folder); pages in UTF-8, in Shift_JIS and in plain ASCII.
make_pages() {
  local dir=$1 n=$2 i b folder name sj
  sj=$'\x93\xfa\x96\x7b\x8c\xea'  # "日本語" in Shift_JIS
  mkdir -p "$dir/pages"
  : >"$dir/list"
  for ((i = 0; i < n; i++)); do
    b=$((i / 50))
    folder="pages/d$((b % 5))/e$((b / 5 % 4))"
    [ "$b" -lt 20 ] || folder+="/f$((b / 20))"
    case $((i % 50)) in
      0) name="a.html" ;;
      1) name="a.htm" ;;
      2) name="with blank.html" ;;
      3) name=$'line\nbreak.html' ;;
      4) name="-dash.html" ;;
      5) name="p.html" ;;
      6) name="p.1.html" ;;
      *) name="page-$((i % 50)).HTML" ;;
    esac
    mkdir -p "$dir/$folder"
    case $((i % 3)) in
      0) printf '<html><head><meta charset="utf-8"><title>t%d</title></head><body><h1>見出し %d</h1>\n<p>日本語の\n段落 %d<ul><li>x<li>y</ul><table><tr><td>a<td>b</table></body>\n' \
           "$i" "$i" "$i" ;;
      1) printf '<title>%s %d</title><p>%s\n%s<br>text %d &amp; &lt;more&gt;<ol><li>one<li>two</ol>\n' \
           "$sj" "$i" "$sj" "$sj" "$i" ;;
      *) printf '<p>plain page %d\n<pre>  kept\n   as is</pre><hr><center>middle</center><!-- gone -->\n' "$i" ;;
    esac >"$dir/$folder/$name"
    printf '%s\0' "$folder/$name" >>"$dir/list"
  done
}

# same_tree A B: whether the two folders hold the same names with the same
# bytes (diff's report when not), and no leftover temporary output.
same_tree() {
  local left right
  left=$(cd "$1" && find . -print0 | LC_ALL=C sort -z | tr '\0' '\n')
  right=$(cd "$2" && find . -print0 | LC_ALL=C sort -z | tr '\0' '\n')
  if [ "$left" != "$right" ]; then
    echo "the names differ:"
    diff <(echo "$left") <(echo "$right") | head -n 20
    return 1
  fi
  diff -r "$1" "$2" >/dev/null || { diff -r "$1" "$2" | head -n 20; return 1; }
}
