// The engine's name and version, as the protocols and the command line show them.
#pragma once

constexpr const char* ENGINE_NAME = "Tavik";
constexpr const char* ENGINE_VERSION = "0.9.2.2 RX";
