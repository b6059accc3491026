// A full disk for one operation: it runs in a forked child whose files may
// not grow past a limit, with SIGXFSZ ignored, so that a write past the
// limit fails with an error as a write to a full disk does.
#pragma once
#include <functional>
#include <string>

namespace vektest {

// Runs fn in such a child; fn's result (0..255), or 128 + the signal that
// ended the child. With printed given, it receives what the child printed on
// standard output (through a pipe, which the limit does not cut).
int WithFileLimit(unsigned long long limit, const std::function<int()> &fn, std::string *printed = nullptr);

}  // namespace vektest
