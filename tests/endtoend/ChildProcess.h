// A child program run to its end with its standard output and standard
// error sent to two files.
#pragma once

#include <string>
#include <vector>

namespace endtoend {

// The program's exit code, or -1 when it could not be started.
int RunWithOutputTo(const std::string& program, const std::vector<std::string>& arguments, const std::string& out,
                    const std::string& err);

}  // namespace endtoend
