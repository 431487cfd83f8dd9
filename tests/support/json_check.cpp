/*
 * Each call writes the lines to a temporary file, writes a Python script that parses each line and
 * runs a caller-given body on the parsed value, runs it under the clean environment and returns
 * the script's output lines; both files are removed afterwards.
 */
#include "tests/support/json_check.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tests/support/clean_env.h"

namespace {

std::vector<std::string> run_python(const std::vector<std::string>& lines,
                                    const std::string& body) {
  char in_path[] = "/tmp/qvl_json_in_XXXXXX";
  const int fd = mkstemp(in_path);
  if (fd < 0) return {};
  // Only the unique name is kept; the file is reopened by name below.
  close(fd);
  {
    std::ofstream f(in_path, std::ios::binary);
    for (const std::string& l : lines) f << l << '\n';
  }
  // Every input line ends in a newline, so the split leaves an empty last piece that [:-1] drops:
  // a and b become "a\nb\n", then pieces a and b. The body, indented two spaces, runs inside the
  // loop.
  const std::string script =
      "import json,sys\n"
      "for raw in open(sys.argv[1], encoding='utf-8', errors='strict').read().split('\\n')[:-1]:\n"
      "  try:\n"
      "    v = json.loads(raw)\n"
      "  except Exception as e:\n"
      "    print('bad ' + str(e).replace('\\n', ' '))\n"
      "    continue\n" +
      body;
  char py_path[] = "/tmp/qvl_json_py_XXXXXX";
  const int pfd = mkstemp(py_path);
  if (pfd < 0) return {};
  close(pfd);
  std::ofstream(py_path) << script;
  const std::string cmd = std::string(kCleanEnv) + " python3 " + py_path + " " + in_path;
  std::vector<std::string> out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    std::string cur;
    int ch;
    while ((ch = std::fgetc(p)) != EOF) {
      // A final fragment with no newline is not returned.
      if (ch == '\n') {
        out.push_back(cur);
        cur.clear();
      } else {
        cur.push_back(char(ch));
      }
    }
    pclose(p);
  }
  std::remove(in_path);
  std::remove(py_path);
  return out;
}

}  // namespace

std::vector<std::string> json_check_lines(const std::vector<std::string>& lines) {
  return run_python(lines,
                    "  print('ok ' + json.dumps(v, sort_keys=True, separators=(',', ':')))\n");
}

std::vector<std::string> json_eval_lines(const std::vector<std::string>& lines,
                                         const std::string& expr) {
  return run_python(lines, "  print(repr(" + expr + "))\n");
}
