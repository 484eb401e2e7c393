// SPDX-License-Identifier: MIT
// The sound effects' file names, read from their one list in the source
// tree, for the tests that hold the build and the game to it.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace kvelt::test {

inline std::vector<std::string> ListedEffects() {
    std::ifstream list(std::string(KVELT_SOURCE_DIR) + "/sound/effects.txt");
    std::vector<std::string> names;
    for (std::string line; std::getline(list, line);) {
        if (!line.empty() && line[0] != '#') {
            names.push_back(line);
        }
    }
    return names;
}

}  // namespace kvelt::test
