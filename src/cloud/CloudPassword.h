#pragma once

#include <string>

// The stored form of the cloud password: "|~", two random fillers, the
// password reversed with each character moved down in code, three fillers.
// Raises ZepError 5 for a password with a character too low in code for its
// place (code up to its position + 2), which the form or the configuration
// file cannot hold.
std::string ScramblePassword(const std::string& password);
// The clear password; "" for "" and for a stored text too short to hold one.
std::string UnscramblePassword(const std::string& stored);
