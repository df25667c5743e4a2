/*
 * Allocates a libmodbus map and fills its four tables with patterns computed from the index, so a
 * wrong address shows in the value read.
 */
#include "DemoMap.h"

#include <cstdint>

modbus_mapping_t* MakeDemoMap(int coils, int inputs, int holding, int inputRegisters)
{
    modbus_mapping_t* map = modbus_mapping_new(coils, inputs, holding, inputRegisters);
    if (map == nullptr) return nullptr;
    for (int i = 0; i < coils; ++i) map->tab_bits[i] = (i % 2 == 0) ? 1 : 0;
    for (int i = 0; i < inputs; ++i) map->tab_input_bits[i] = (i % 3 == 0) ? 1 : 0;
    // For 1000 registers the values run from 1000 to 1999.
    for (int i = 0; i < holding; ++i) map->tab_registers[i] = static_cast<std::uint16_t>(1000 + i);
    for (int i = 0; i < inputRegisters; ++i) map->tab_input_registers[i] = static_cast<std::uint16_t>(i);
    return map;
}
