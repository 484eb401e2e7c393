// SPDX-License-Identifier: MIT
// The bat rebounds: a ball whose facing edge lies in the band around a bat's
// facing edge is turned by the zone of the bat its centre is level with.
//
// The two bats differ on purpose. The right bat's zones are an exact seventh
// and its bounds are summed in single precision one step at a time; the left
// bat's zones are a rounded seventh, and each of its bounds is formed in
// double precision and rounded once. Neighbouring zones overlap by a twip,
// so a centre in the overlap meets both and the lower one's angle stands.
#include "game/form1.h"
#include "game/tables.h"
#include "platform/numbers.h"
#include "sound/wav.h"

namespace kvelt {

namespace {

constexpr int kZones = 7;
constexpr double kHalfBand = 50;

// The open band of 100 twips around the bat's facing edge. Both sides are
// always evaluated; neither has a side effect.
bool InContactBand(float ballEdge, float batEdge) {
    const bool pastNear = toSingle(double{batEdge} - kHalfBand) < ballEdge;
    const bool beforeFar = ballEdge < toSingle(double{batEdge} + kHalfBand);
    return pastNear && beforeFar;
}

}  // namespace

void Form1::RightBatRebound() {
    const float ballEdge = toSingle(double{Shape1.Left} + Shape1.Width);
    if (!InContactBand(ballEdge, Shape3.Left)) {
        return;
    }
    const float c = state.ballCentreY;
    const float z = state.rightZone;
    const float thirdOfBall = toSingle(double{Shape1.Height} / 3);
    for (int k = 0; k < kZones; ++k) {
        const bool lower = k == 0 ? toSingle(double{c} + thirdOfBall) > Shape3.Top
                                  : c > toSingle(double{Shape3.Top} + toSingle(double{z} * k));
        float upperBound = toSingle(double{toSingle(double{Shape3.Top} + 1)} + toSingle(double{z} * (k + 1)));
        if (k == kZones - 1) {
            upperBound = toSingle(double{upperBound} + thirdOfBall);
        }
        if (lower && c < upperBound) {
            PlayBounce(services_);
            state.ballAngle = kRightBatZoneAngles.at(static_cast<std::size_t>(k));
        }
    }
}

void Form1::LeftBatRebound() {
    const float ballEdge = Shape1.Left;
    if (!InContactBand(ballEdge, toSingle(double{Shape4.Left} + Shape4.Width))) {
        return;
    }
    const float c = state.ballCentreY;
    const std::int16_t z = state.leftZone;
    const double thirdOfBall = double{Shape1.Height} / 3;
    for (int k = 0; k < kZones; ++k) {
        // 16-bit products of the rounded zone height.
        const auto lowerSpan = static_cast<std::int16_t>(k * z);
        const auto upperSpan = static_cast<std::int16_t>((k + 1) * z);
        const bool lower = k == 0 ? toSingle(double{c} + toSingle(thirdOfBall)) > Shape4.Top
                                  : c > toSingle(double{Shape4.Top} + lowerSpan);
        const double upperExtra = k == kZones - 1 ? thirdOfBall : 0.0;
        const float upperBound = toSingle(double{Shape4.Top} + 1 + upperSpan + upperExtra);
        if (lower && c < upperBound) {
            PlayBounce(services_);
            state.ballAngle = kLeftBatZoneAngles.at(static_cast<std::size_t>(k));
        }
    }
}

}  // namespace kvelt
