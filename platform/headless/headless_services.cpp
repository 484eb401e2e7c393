// SPDX-License-Identifier: MIT
// The scripted services: keys held by the test, sounds recorded, the clock
// and random source set by hand.
#include "platform/headless/headless_services.h"

namespace kvelt {

std::int16_t HeadlessServices::GetAsyncKeyState(std::int32_t virtualKey) {
    const auto key = keys_.find(virtualKey);
    return key == keys_.end() ? std::int16_t{0} : key->second;
}

void HeadlessServices::Hold(std::int32_t virtualKey, bool held) {
    SetKeyState(virtualKey, held ? static_cast<std::int16_t>(-32768) : std::int16_t{0});
}

float HeadlessServices::SecondsSinceMidnight() {
    const float now = secondsSinceMidnight;
    secondsSinceMidnight += clockStep;
    return now;
}

void HeadlessServices::Randomize(float seed) {
    seeds.push_back(seed);
    random_.Seed(seed);
}

float HeadlessServices::Rnd() {
    if (scriptedRnd.empty()) {
        return random_.Next();
    }
    const float value = scriptedRnd.front();
    scriptedRnd.pop_front();
    return value;
}

}  // namespace kvelt
