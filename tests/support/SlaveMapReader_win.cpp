/*
 * Runs the slave_reader program for each read and parses its printed words, so the answer comes
 * from a client outside this process.
 */
#include "support/SlaveMapReader.h"

#include <sstream>

#include "support/ChildProcess.h"

#ifndef QUORVANE_SLAVE_READER
#error "QUORVANE_SLAVE_READER must name the slave_reader program"
#endif

bool ReadSlaveMap(std::uint16_t port, int unit, SlaveMapKind kind, int address, int count,
                  std::vector<std::uint16_t>& values, std::string& problem)
{
    values.clear();
    ChildProcess reader;
    // The kind travels as its enum number, so Holding is sent as 2.
    if (!reader.Start({QUORVANE_SLAVE_READER, std::to_string(port), std::to_string(unit),
                       std::to_string(static_cast<int>(kind)), std::to_string(address), std::to_string(count)},
                      "END", 20000)) {
        problem = reader.Error();
        return false;
    }
    std::istringstream words(reader.Output());
    std::string word;
    words >> word;
    // Without the leading VALUES word, the whole output becomes the reason.
    if (word != "VALUES") {
        problem = reader.Output();
        return false;
    }
    while (words >> word && word != "END") values.push_back(static_cast<std::uint16_t>(std::stoul(word)));
    // Nine values for a count of ten fail here, though values keeps the nine.
    if (values.size() != static_cast<std::size_t>(count)) {
        problem = "slave_reader gave " + std::to_string(values.size()) + " values";
        return false;
    }
    return true;
}
