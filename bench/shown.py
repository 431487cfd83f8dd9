"""Outside text (paths, arguments, what a run printed) as the scripts of
bench/ show it in their messages, by the runner's rules."""

# The longest text a message shows whole.
SHOWN_BYTES = 4096


def shown(text):
    """The text as messages show it, by the runner's rules: valid UTF-8 as it
    is; control bytes, DEL, the C1 controls and bytes that start no UTF-8
    character as \\xNN (tab, CR and LF as \\t, \\r and \\n), a backslash as
    \\\\; over 4,096 bytes, cut between two characters with "..."."""
    data = text.encode("utf-8", "surrogateescape")
    out = []
    i = 0
    while i < len(data):
        if i >= SHOWN_BYTES:
            out.append("...")
            break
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
            out.append(data[i:i + n].decode("utf-8"))
        elif b == 0x5C:
            out.append("\\\\")
        elif b in (9, 10, 13):
            out.append({9: "\\t", 10: "\\n", 13: "\\r"}[b])
        elif 0x20 <= b < 0x7F:
            out.append(chr(b))
        else:
            out.append("\\x%02x" % b)
        i += n
    return "".join(out)
