#pragma once

#include <string>
#include <vector>

// One code/description pair of an error answer of the cloud service.
class CFFErrorCSV {
public:
    std::string Code;
    std::string Description;

    // The pairs of an error body: every member with a plain value, in the
    // order of the body (nested objects and arrays are walked; a number
    // keeps its digits, a text its colons). A body that is not JSON gives one
    // item with an empty code and the whole body; an empty body none.
    static std::vector<CFFErrorCSV> ParseText(const std::string& sResponseText);
};
