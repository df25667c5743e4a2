// slave_reader PORT UNIT KIND ADDRESS COUNT: reads COUNT values of a test
// slave's map on 127.0.0.1:PORT with libmodbus and prints
// "VALUES v1 v2 ... END", or "FAILED <why> END". KIND: 0 coils, 1 discrete
// inputs, 2 holding registers, 3 input registers. For tests that run under
// Wine, which read the map back through it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/SlaveMapReader.h"

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::printf("FAILED usage: slave_reader PORT UNIT KIND ADDRESS COUNT END\n");
        return 2;
    }
    std::vector<std::uint16_t> values;
    std::string problem;
    if (!ReadSlaveMap(static_cast<std::uint16_t>(std::atoi(argv[1])), std::atoi(argv[2]),
                      static_cast<SlaveMapKind>(std::atoi(argv[3])), std::atoi(argv[4]), std::atoi(argv[5]), values,
                      problem)) {
        std::printf("FAILED %s END\n", problem.c_str());
        return 1;
    }
    std::string line = "VALUES";
    for (std::uint16_t v : values) line += " " + std::to_string(v);
    std::printf("%s END\n", line.c_str());
    return 0;
}
