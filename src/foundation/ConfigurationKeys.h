#pragma once

#include "base/DateTime.h"

class ZEPConfiguration;

// Defines every general configuration key with its default, in file order.
// `now` is the start-up moment, from which three date defaults are computed.
void DefineGeneralTree(ZEPConfiguration& config, DateTime now);
#include <string>

// The general keys, then the source keys; `programFolder` holds the default archive folder.
void DefineAllKeys(ZEPConfiguration& config, DateTime now, const std::string& programFolder = std::string());
