"""The pages the crawl tests serve, and how each is served."""

# path: (file, content type or None, chunked, coding, status)
ROUTES = {
    "/utf8-charset.html": ("utf8.html", "text/html; charset=utf-8", False, None, 200),
    "/sjis-charset.html": ("sjis.html", "text/html; charset=Shift_JIS", False, None, 200),
    "/eucjp-meta.html": ("eucjp-meta.html", "text/html", False, None, 200),
    "/eucjp-over-meta.html": ("eucjp-wrong-meta.html", "text/html;charset=\"EUC-JP\"", False, None, 200),
    "/chunked.html": ("utf8.html", "text/html; charset=UTF-8", True, None, 200),
    "/gzip.html": ("sjis.html", "text/html; charset=shift_jis", False, "gzip", 200),
    "/gzip-chunked.html": ("html5.html", "text/html", True, "gzip", 200),
    "/deflate.html": ("utf8.html", "text/html", False, "deflate", 200),
    "/no-type.html": ("html5.html", None, False, None, 200),
    "/xhtml.xhtml": ("sample.html", "application/xhtml+xml", False, None, 200),
    "/sample.html": ("sample.html", "Text/HTML", False, None, 200),
    "/latin1.html": ("latin1.html", "text/html; charset=iso-8859-1", False, None, 206),
    "/unknown-charset.html": ("utf8.html", "text/html; charset=x-no-such-thing", False, None, 200),
    "/image.png": ("sample.html", "image/png", False, None, 200),
    "/missing.html": ("sample.html", "text/html", False, None, 404),
}

# The charset the header names that the encodings table knows; None: the
# page's own declaration or content decides.
def header_charset(content_type):
    if content_type is None:
        return None
    for part in content_type.split(";")[1:]:
        name, _, value = part.strip().partition("=")
        if name.strip().lower() == "charset":
            value = value.strip().strip('"')
            return None if value == "x-no-such-thing" else value
    return None


def is_page(route):
    _, content_type, _, _, status = route
    if not 200 <= status <= 299:
        return False
    if content_type is None:
        return True
    media = content_type.split(";")[0].strip().lower()
    return media in ("text/html", "application/xhtml+xml")
