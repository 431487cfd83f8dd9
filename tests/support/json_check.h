// An independent check of JSON text: each line is handed to Python's own
// json module, so the server's hand-built replies are judged by a parser that
// shares no code with them.
#pragma once
#include <string>
#include <vector>

// For each line: "ok " followed by the value re-encoded with sorted keys and
// no spaces, or "bad " and the parser's complaint. Empty when python3 could
// not be run.
std::vector<std::string> json_check_lines(const std::vector<std::string>& lines);
// Runs a Python expression on each parsed line (bound to the name v) and
// returns its repr per line, e.g. "len(v['vdp']['vram'])".
std::vector<std::string> json_eval_lines(const std::vector<std::string>& lines,
                                         const std::string& expr);
