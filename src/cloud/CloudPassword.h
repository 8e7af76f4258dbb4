#pragma once

#include <string>

// The stored form of the cloud password: "|~", two random fillers, the
// password reversed with each character moved down in code, three fillers.
std::string ScramblePassword(const std::string& password);
// The clear password; "" for "" and for a stored text too short to hold one.
std::string UnscramblePassword(const std::string& stored);
