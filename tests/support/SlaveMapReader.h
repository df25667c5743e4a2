#pragma once
// Reads a test slave's live map through a Modbus TCP client that is not
// the code under test: libmodbus's, in this process on Linux, or in the
// slave_reader program (started on the Linux side) under Wine.
#include <cstdint>
#include <string>
#include <vector>

enum class SlaveMapKind { Coils, DiscreteInputs, Holding, InputRegisters };

// count values from wire address `address` of the slave `unit` on
// 127.0.0.1:port; bits as 0/1. False, with the reason in problem, when the
// read fails.
bool ReadSlaveMap(std::uint16_t port, int unit, SlaveMapKind kind, int address, int count,
                  std::vector<std::uint16_t>& values, std::string& problem);
