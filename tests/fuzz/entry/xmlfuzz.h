// Fuzz entries of the project-document readers: any bytes, no crash, no
// read outside the data, no file written outside a private folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The pull parser: open, check, search and read every item.
void FuzzXMLParser(const uint8_t *Data, size_t Size);
// The project load, as a project file and as a device configuration.
void FuzzProjectLoad(const uint8_t *Data, size_t Size);
// The pull parser against an independent XML parser (xmloracle.h); aborts
// where they differ. Data that starts with the byte order mark is a
// document; other data chooses changes to a project the program saved.
void FuzzXMLDifferential(const uint8_t *Data, size_t Size);

// A project made from R's choices (projectgen.h) saved and opened again, then
// exported as a device configuration and opened as such, in a private
// folder: the first difference between what was written and what was read
// back, empty when none.
std::string ProjectRoundTrip(const std::function<uint32_t(uint32_t)> &R);
// The same with the data's bytes as the choices; aborts at a difference.
void FuzzProjectRoundTrip(const uint8_t *Data, size_t Size);

// A project document as the program saves it (or its device form), holding
// texts with quotes, apostrophes, "<", ">", "&", line breaks, blanks alone,
// characters beyond the Basic Multilingual Plane and characters XML cannot
// hold as they stand.
std::string SampleProjectDocument(bool DeviceForm);
// A document of the old format, written through the program's writer.
std::string LegacyProjectDocument();
