# The page body of the batch benchmarks, sourced: sets sj_text (a Shift_JIS
# sentence), para and body.

# One page body of about 2.5 KiB: a title, headings, paragraphs of Shift_JIS
# text with line breaks inside, a list, a table, a rule and a comment.
sj_text=$'\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67\x82\xc5\x82\xb7\x81\x42'  # 日本語のテキストです。
para="<p>${sj_text}${sj_text}
${sj_text} &amp; text &lt;b&gt; ${sj_text}
${sj_text}${sj_text}${sj_text}</p>"
body="<h2>${sj_text}</h2>
${para}
${para}
<ul><li>${sj_text}<li>item two<li>${sj_text}</ul>
<table><tr><td>${sj_text}<td>cell</tr><tr><td>x<td>${sj_text}</tr></table>
<!-- a comment that is dropped -->
<hr>
${para}
${para}
<ol><li>one<li>two<li>${sj_text}</ol>
${para}
${para}
<pre>  preformatted ${sj_text}
    line two</pre>
${para}
${para}
<center>${sj_text}</center>
${para}
${para}
${para}"
