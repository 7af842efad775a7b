// Fuzz entries of the project-document readers: any bytes, no crash, no
// read outside the data, no file written outside a private folder.
#pragma once

#include <cstddef>
#include <cstdint>

// The pull parser: open, check, search and read every item.
void FuzzXMLParser(const uint8_t *Data, size_t Size);
// The project load, as a project file and as a device configuration.
void FuzzProjectLoad(const uint8_t *Data, size_t Size);
