#pragma once
// The demo slave's objects and what it serves at start: the same map the
// tests' libmodbus slave serves, so that what a user sees in the demo is
// what the tests check.
#include <modbus/modbus.h>

// Objects of each kind the demo serves.
constexpr int DemoObjects = 1000;

// A map with the given numbers of coils, discrete inputs, holding and
// input registers, filled as the demo starts: coil n is on for even n,
// discrete input n for n divisible by 3, holding register n holds
// 1000 + n and input register n holds n (n counted from 0, as on the
// wire). Null when there is no memory for it.
modbus_mapping_t* MakeDemoMap(int coils, int inputs, int holding, int inputRegisters);
