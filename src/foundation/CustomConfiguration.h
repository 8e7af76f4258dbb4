#pragma once

class ZEPConfiguration;

// Defines the keys of the SCADA CSV source with their defaults, in file order.
void DefineCustomTree(ZEPConfiguration& config);
