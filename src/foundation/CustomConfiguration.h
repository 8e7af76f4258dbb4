#pragma once

class ZEPConfiguration;

#include <string>

// Defines the keys of the SCADA CSV source with their defaults, in file order.
// Old data files are archived below `programFolder` unless configured
// elsewhere, never into the file-system root.
void DefineCustomTree(ZEPConfiguration& config, const std::string& programFolder = std::string());

// The archive folder used when none is configured: `archive/` of the program folder.
std::string DefaultArchiveFolder(const std::string& programFolder);
