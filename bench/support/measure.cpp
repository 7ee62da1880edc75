// Runs one command as a child process and prints its wall time and peak memory, so that every
// benchmark figure is a whole process measured the same way, whoever wrote the program.
//
//   measure [-i INPUT] [-o OUTPUT] -- COMMAND [ARGS...]
//
// The child's standard input is INPUT (else /dev/null) and its standard output OUTPUT (else
// /dev/null); its standard error passes through. Prints "WALL_US MAXRSS_KB" on one line: the wall
// time from just before the fork to the child's exit, and the child's maximum resident set as the
// kernel reports it. Exits 1, with nothing on standard output, when the child fails.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int OpenOrDie(const char* path, int flags) {
  int fd = open(path, flags, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "measure: cannot open %s: %s\n", path, std::strerror(errno));
    _exit(127);
  }
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  const char* input = "/dev/null";
  const char* output = "/dev/null";
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if ((a == "-i" || a == "-o") && i + 1 < argc) {
      (a == "-i" ? input : output) = argv[++i];
    } else {
      i = argc;
    }
  }
  if (i >= argc) {
    std::fputs("usage: measure [-i INPUT] [-o OUTPUT] -- COMMAND [ARGS...]\n", stderr);
    return 2;
  }
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("measure: fork");
    return 1;
  }
  if (pid == 0) {
    dup2(OpenOrDie(input, O_RDONLY), STDIN_FILENO);
    dup2(OpenOrDie(output, O_WRONLY | O_CREAT | O_TRUNC), STDOUT_FILENO);
    execvp(argv[i], argv + i);
    std::fprintf(stderr, "measure: cannot run %s: %s\n", argv[i], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) < 0) {
    std::perror("measure: wait4");
    return 1;
  }
  const auto t1 = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "measure: %s failed (status %d)\n", argv[i], status);
    return 1;
  }
  const long long us = std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0).count();
  std::printf("%lld %ld\n", us, usage.ru_maxrss);
  return 0;
}
