"""Outside text (paths, arguments, what a run printed, a variable's value)
as the Python scripts of bench/ and scripts/ show it in their messages, by
the runner's rules (runtime/common/text_escape.h and its EscapedText). The
one copy both folders import: bench/benchlib.py puts scripts/ on the path
for bench/'s scripts."""

# The longest text a message is sure to show whole (the runner's
# kShownPathBytes), and the most bytes one byte takes once escaped (\xNN):
# a message holds up to 16,384 escaped bytes of a text.
SHOWN_BYTES = 4096
ESCAPED_BYTES_PER_BYTE = 4
ROOM = SHOWN_BYTES * ESCAPED_BYTES_PER_BYTE
CUT = "..."


def _pieces(data):
    """The text's pieces as messages show them, each (shown, its bytes once
    shown): a whole UTF-8 character as it is, or one byte escaped."""
    i = 0
    while i < len(data):
        b = data[i]
        n = 1
        if 0xC2 <= b <= 0xF4:
            n = 2 if b < 0xE0 else 3 if b < 0xF0 else 4
            lo = 0xA0 if b == 0xE0 else 0x90 if b == 0xF0 else 0x80
            hi = 0x9F if b == 0xED else 0x8F if b == 0xF4 else 0xBF
            seq = data[i:i + n]
            # A C1 control is valid UTF-8 that some terminals obey.
            if (len(seq) < n or not lo <= seq[1] <= hi or any(not 0x80 <= x <= 0xBF for x in seq[2:])
                    or (b == 0xC2 and seq[1] < 0xA0)):
                n = 1
        if n > 1:
            yield data[i:i + n].decode("utf-8"), n
        elif b == 0x5C:
            yield "\\\\", 2
        elif b in (9, 10, 13):
            yield {9: "\\t", 10: "\\n", 13: "\\r"}[b], 2
        elif 0x20 <= b < 0x7F:
            yield chr(b), 1
        else:
            yield "\\x%02x" % b, 4
        i += n


def shown(text):
    """The text (str, or bytes as they are) as messages show it: valid UTF-8
    as it is; control bytes, DEL, the C1 controls and bytes that start no
    UTF-8 character as \\xNN (tab, CR and LF as \\t, \\r and \\n), a
    backslash as \\\\. Whole while that fits 16,384 bytes, which every text
    of up to 4,096 bytes does; a longer one is cut between two characters,
    "..." marking the cut, within those bytes."""
    data = text if isinstance(text, bytes) else text.encode("utf-8", "surrogateescape")
    pieces = list(_pieces(data))
    if sum(n for _, n in pieces) <= ROOM:
        return "".join(p for p, _ in pieces)
    out = []
    used = 0
    for piece, n in pieces:
        if used + n > ROOM - len(CUT):
            break
        out.append(piece)
        used += n
    return "".join(out) + CUT
