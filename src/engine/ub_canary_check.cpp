// A program with one signed overflow, built with the sanitizers: its check expects it to fail,
// which holds only while the build stops at the first undefined-behaviour report.

#include <climits>
#include <cstdlib>

int main(int argc, char**) {
  volatile int big = INT_MAX;
  int sum = big + argc;  // overflows: argc is at least 1
  return sum == 0 ? 1 : 0;
}
