#pragma once
// Runs a program from an argument vector (no shell: the arguments go to the program as they are)
// and collects its exit status and output, for tests that drive outside programs and our own
// tools.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace velk::test {

namespace detail {

inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts `argv[0]` (a path) with its standard output in `out` and its standard error in `err`
// (the same file when they are equal) and waits for it. The exit status, or -1 when the program
// did not start or did not exit normally; `started` tells the two apart.
inline int Spawn(std::vector<std::string> argv, const std::filesystem::path& out,
                 const std::filesystem::path& err, bool& started) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (err == out) {
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  started = rc == 0;
  if (!started) return -1;
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

}  // namespace detail

struct RunResult {
  int status = -1;  // exit status, or -1 when the program did not start or did not exit normally
  std::string out;
  std::string err;
};

// Runs `argv[0]` (a path) with `argv`; its standard output and error go to files in `scratch`.
inline RunResult RunProgram(std::vector<std::string> argv, const std::filesystem::path& scratch) {
  const std::filesystem::path out = scratch / "program.out", err = scratch / "program.err";
  RunResult r;
  bool started = false;
  const std::string name = argv.empty() ? std::string() : argv[0];
  r.status = detail::Spawn(std::move(argv), out, err, started);
  if (!started) {
    r.err = "cannot start " + name;
    return r;
  }
  r.out = detail::Slurp(out);
  r.err = detail::Slurp(err);
  return r;
}

struct ToolResult {
  int status = -1;     // exit status, -1 when the program did not start or did not exit normally
  std::string output;  // standard output and error together
};

// Runs `args[0]` (a path) with `args`; its standard output and error go together to `log`.
inline ToolResult RunTool(const std::vector<std::string>& args, const std::filesystem::path& log) {
  ToolResult r;
  bool started = false;
  r.status = detail::Spawn(args, log, log, started);
  r.output = detail::Slurp(log);
  return r;
}

}  // namespace velk::test
