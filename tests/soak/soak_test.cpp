// SPDX-License-Identifier: MIT
// A long random soak of the whole game on the headless services: the form's
// own timers driven through the real timer schedule by a fake clock that
// moves in random steps (now and then a stall of well over 100 ms), keys
// held and released at random moments, the three sliders moved across
// their whole ranges between ticks, and now and then Escape, after which a
// fresh form is started. After every tick it checks what must hold at any
// moment of any game, rather than what one moment should look like.
//
// KVELT_SOAK_SEED repeats a run; KVELT_SOAK_TICKS sets its length (ball and
// bat ticks together, per screen size).
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "game/form1.h"
#include "platform/shared/timer_queue.h"
#include "platform/headless/headless_services.h"

namespace kvelt {

// Found by the checks' messages through the shape's namespace.
void PrintTo(const Shape& shape, std::ostream* os) {
    *os << "(" << shape.Left << ", " << shape.Top << ") " << shape.Width << " x " << shape.Height;
}

namespace {

using std::chrono::milliseconds;

struct Step {
    std::int16_t angle;
    std::int16_t x;
    std::int16_t y;
};

// The sixteen directions and their steps, y growing down the screen.
constexpr std::array<Step, 16> kSteps{{
    {0, 100, 0},     {23, 92, -38},   {45, 71, -71},   {68, 38, -92},
    {90, 0, -100},   {113, -38, -92}, {135, -71, -71}, {158, -92, -38},
    {180, -100, 0},  {203, -92, 38},  {225, -71, 71},  {248, -38, 92},
    {270, 0, 100},   {293, 38, 92},   {315, 71, 71},   {338, 92, 38},
}};

constexpr std::array<std::int16_t, 14> kServeList{0, 23, 45, 68, 113, 135, 158, 180, 203, 225, 248, 293, 315, 338};

constexpr int kBatStep = 100;
constexpr int kBatInterval = 20;  // ms
constexpr Nanos kBacklogCap = milliseconds(100);

const Step* StepOf(std::int16_t angle) {
    for (const Step& step : kSteps) {
        if (step.angle == angle) {
            return &step;
        }
    }
    return nullptr;
}

bool IsStepRow(std::int16_t x, std::int16_t y) {
    for (const Step& step : kSteps) {
        if (step.x == x && step.y == y) {
            return true;
        }
    }
    return false;
}

bool Served(std::int16_t angle) {
    for (std::int16_t served : kServeList) {
        if (served == angle) {
            return true;
        }
    }
    return false;
}

std::uint64_t FromEnvironment(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 0) : fallback;
}

// The sanitizers slow each tick down many times over; there a shorter soak
// still walks every path the long one does.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kDefaultTicks = 1'000'000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::uint64_t kDefaultTicks = 1'000'000;
#else
constexpr std::uint64_t kDefaultTicks = 10'000'000;
#endif
#else
constexpr std::uint64_t kDefaultTicks = 10'000'000;
#endif

constexpr std::uint64_t kDefaultSeed = 0x4B56454C54ULL;

struct Figures {
    std::uint64_t ballTicks = 0;
    std::uint64_t batTicks = 0;
    std::uint64_t goalsRight = 0;
    std::uint64_t goalsLeft = 0;
    std::uint64_t bounces = 0;      // bounce effects: each passing zone test
    std::uint64_t batRebounds = 0;  // ball ticks that turned the ball on a bat
    std::uint64_t wallPops = 0;     // pops played by ball ticks
    std::uint64_t quits = 0;        // Escape seen by a bat tick
    std::uint64_t stalls = 0;       // clock jumps past the backlog cap
    std::uint64_t sliderMoves = 0;
    std::map<std::int16_t, std::uint64_t> serves;  // every serve, start-ups included
    Nanos elapsed{0};

    std::uint64_t Ticks() const { return ballTicks + batTicks; }
};

// One form on its own services and timer schedule, rebuilt after Escape.
struct Session {
    Session(float width, float height) : services(width, height), form(services) {}

    HeadlessServices services;
    Form1 form;
    TimerQueue queue;
};

class Soak {
public:
    Soak(float width, float height, std::uint64_t seed) : width_(width), height_(height), random_(seed) {}

    void Run(std::uint64_t ticks);
    const Figures& figures() const { return figures_; }

private:
    void StartSession();
    void MoveKeys();
    void MoveSliders();
    void MoveSlider(Slider& slider);
    Nanos NextStep();

    void BallTick();
    void BatTick();
    void CheckFinite(const char* after) const;
    void CheckSounds(const char* after) const;
    std::string Where() const;

    template <typename T>
    T Uniform(T low, T high) {
        return std::uniform_int_distribution<T>(low, high)(random_);
    }
    bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }

    const float width_;
    const float height_;
    std::mt19937_64 random_;
    std::unique_ptr<Session> session_;
    Figures figures_;
    Nanos now_{0};
    std::string popPath_;
    std::string bouncePath_;

    bool escapeHeld_ = false;
    Nanos escapeReleaseAt_{0};
    bool ballTicked_ = false;     // stepX and stepY are set from the first ball tick on
    bool endedInRun_ = false;
    std::uint64_t ticksAfterEnd_ = 0;
    int ballTicksInRun_ = 0;
    int batTicksInRun_ = 0;
};

void Soak::StartSession() {
    session_ = std::make_unique<Session>(width_, height_);
    HeadlessServices& services = session_->services;
    Form1& form = session_->form;
    // Serves are seeded from the time of day, which follows the fake clock
    // (wrapping at midnight), so that serves differ as in a real game.
    services.secondsSinceMidnight = static_cast<float>(std::fmod(36000.0 + now_.count() * 1e-9, 86400.0));
    form.Load();
    popPath_ = services.programFolder + "\\pop.wav";
    bouncePath_ = services.programFolder + "\\bounce.wav";
    ASSERT_EQ(services.sounds.size(), 1U) << "start-up serves once";
    ASSERT_EQ(services.sounds[0], popPath_);
    ASSERT_TRUE(Served(form.state.ballAngle)) << form.state.ballAngle;
    ++figures_.serves[form.state.ballAngle];
    services.sounds.clear();
    for (std::int32_t key : {vk::Up, vk::Down, vk::A, vk::Y}) {
        services.Hold(key, Chance(0.5));
    }
    escapeHeld_ = false;
    ballTicked_ = false;

    form.Timer1.Tick = [this] { BatTick(); };
    form.Timer2.Tick = [this] { BallTick(); };
    session_->queue.Start(form.Timers(), now_);
}

void Soak::MoveKeys() {
    HeadlessServices& services = session_->services;
    for (std::int32_t key : {vk::Up, vk::Down, vk::A, vk::Y}) {
        if (Chance(1.0 / 40)) {
            services.Hold(key, services.GetAsyncKeyState(key) == 0);
        }
    }
    // Escape is rare and brief: some presses end before any bat tick sees
    // them, and must then change nothing.
    if (escapeHeld_ && now_ >= escapeReleaseAt_) {
        escapeHeld_ = false;
        services.Hold(vk::Escape, false);
    } else if (!escapeHeld_ && Chance(1e-5)) {
        escapeHeld_ = true;
        escapeReleaseAt_ = now_ + milliseconds(Uniform(1, 60));
        services.Hold(vk::Escape, true);
    }
}

void Soak::MoveSlider(Slider& slider) {
    // The ends of the range are the edge cases (a bat exactly as tall as the
    // field, a 1 ms ball timer), so they come up often; a few values lie
    // beyond the range, which the slider clamps.
    const int pick = Uniform(0, 19);
    std::int32_t value = 0;
    if (pick < 3) {
        value = slider.Min();
    } else if (pick < 6) {
        value = slider.Max();
    } else if (pick == 6) {
        value = slider.Min() - Uniform(1, 1000);
    } else if (pick == 7) {
        value = slider.Max() + Uniform(1, 1000);
    } else {
        value = Uniform(slider.Min(), slider.Max());
    }
    slider.SetValue(value);
    ++figures_.sliderMoves;
}

void Soak::MoveSliders() {
    Form1& form = session_->form;
    const double p = 1.0 / 500;
    if (Chance(p)) {
        MoveSlider(form.Slider1);
    }
    if (Chance(p)) {
        MoveSlider(form.Slider2);
    }
    if (Chance(p)) {
        MoveSlider(form.Slider3);
    }
    EXPECT_EQ(form.Shape3.Height, static_cast<float>(form.Slider1.Value()));
    EXPECT_EQ(form.Shape4.Height, static_cast<float>(form.Slider2.Value()));
    EXPECT_EQ(form.Timer2.Interval(), form.Slider3.Value());
    EXPECT_GE(form.Slider3.Value(), 1);
    EXPECT_LE(form.Slider3.Value(), 100);
    EXPECT_LE(form.Shape3.Height, form.state.fieldBottom - form.state.fieldTop);
    EXPECT_LE(form.Shape4.Height, form.state.fieldBottom - form.state.fieldTop);
}

Nanos Soak::NextStep() {
    // Mostly a few milliseconds, at nanosecond grain so that due times and
    // the clock rarely line up; now and then a stall past the backlog cap.
    if (Chance(1.0 / 1000)) {
        ++figures_.stalls;
        return milliseconds(Uniform(101, 3000)) + Nanos(Uniform(0, 999'999));
    }
    return Nanos(Uniform<std::int64_t>(0, 8'000'000));
}

void Soak::Run(std::uint64_t ticks) {
    const auto started = std::chrono::steady_clock::now();
    StartSession();
    while (figures_.Ticks() < ticks && !testing::Test::HasFailure()) {
        const Nanos step = NextStep();
        now_ += step;
        MoveKeys();
        const std::int32_t ballInterval = session_->form.Timer2.Interval();
        MoveSliders();
        // Only a new value raises the change event that restarts the timer.
        const bool ballTimerRestarted = session_->form.Timer2.Interval() != ballInterval;

        HeadlessServices& services = session_->services;
        services.secondsSinceMidnight = static_cast<float>(std::fmod(36000.0 + now_.count() * 1e-9, 86400.0));
        session_->queue.NoticeRestarts(now_);
        ballTicksInRun_ = 0;
        batTicksInRun_ = 0;
        endedInRun_ = false;
        ticksAfterEnd_ = 0;
        session_->queue.RunDue(now_, [&services](std::size_t, Nanos) { return !services.ended; });

        // However long the stall, a timer replays at most the ticks of the
        // backlog cap; past the cap, only the latest missed one.
        const std::int32_t interval = session_->form.Timer2.Interval();
        EXPECT_LE(batTicksInRun_, kBacklogCap / milliseconds(kBatInterval) + 1) << Where();
        EXPECT_LE(ballTicksInRun_, kBacklogCap / milliseconds(interval) + 1) << Where();
        if (step > kBacklogCap + milliseconds(100) && !endedInRun_) {
            EXPECT_EQ(batTicksInRun_, 1) << "after a stall of " << step.count() << " ns" << Where();
            if (!ballTimerRestarted) {
                EXPECT_EQ(ballTicksInRun_, 1) << "after a stall of " << step.count() << " ns" << Where();
            }
        }
        if (services.ended) {
            EXPECT_EQ(ticksAfterEnd_, 0U) << "ticks ran after End" << Where();
            StartSession();
        }
    }
    figures_.elapsed = std::chrono::duration_cast<Nanos>(std::chrono::steady_clock::now() - started);
    if (testing::Test::HasFailure()) {
        ADD_FAILURE() << "soak stopped at its first failure" << Where();
    }
}

void Soak::BallTick() {
    Form1& form = session_->form;
    HeadlessServices& services = session_->services;
    if (services.ended) {
        ++ticksAfterEnd_;
    }
    const std::int16_t angle = form.state.ballAngle;
    const float ballX = form.state.ballX;

    form.BallTick();
    ++figures_.ballTicks;
    ++ballTicksInRun_;
    ballTicked_ = true;

    // The step is the row of the direction in force when it was looked up,
    // and the ball moves across by exactly that step.
    const Step* step = StepOf(angle);
    ASSERT_NE(step, nullptr) << "direction " << angle << " before a ball tick" << Where();
    EXPECT_EQ(form.state.stepX, step->x) << "direction " << angle << Where();
    EXPECT_EQ(form.state.stepY, step->y) << "direction " << angle << Where();
    EXPECT_EQ(form.state.ballX, static_cast<float>(double{ballX} + step->x)) << Where();
    EXPECT_NE(StepOf(form.state.ballAngle), nullptr) << "direction " << form.state.ballAngle << Where();
    EXPECT_EQ(form.Shape1.Left, form.state.ballX) << Where();
    EXPECT_EQ(form.Shape1.Top, form.state.ballY) << Where();

    // Between the walls, give or take the step taken after a rebound.
    const double bottomLimit = form.state.fieldBottom - double{form.Shape1.Height} / 2;
    EXPECT_GE(form.Shape1.Top, form.state.fieldTop + 5 - kBatStep) << Where();
    EXPECT_LE(form.Shape1.Top, bottomLimit + kBatStep) << Where();

    CheckSounds("a ball tick");
    int bounces = 0;
    for (const std::string& sound : services.sounds) {
        if (sound == bouncePath_) {
            ++bounces;
        } else {
            ++figures_.wallPops;
        }
    }
    figures_.bounces += static_cast<std::uint64_t>(bounces);
    figures_.batRebounds += bounces > 0 ? 1 : 0;
    CheckFinite("a ball tick");
    services.sounds.clear();
}

void Soak::BatTick() {
    Form1& form = session_->form;
    HeadlessServices& services = session_->services;
    if (services.ended) {
        ++ticksAfterEnd_;
    }
    const Shape ball = form.Shape1;
    const Shape rightBat = form.Shape3;
    const Shape leftBat = form.Shape4;
    const bool rightGoal = ball.Left > static_cast<float>(double{rightBat.Left} + 200);
    const bool leftGoal = ball.Left <= static_cast<float>(double{leftBat.Left} - 200);

    form.BatTick();
    ++figures_.batTicks;
    ++batTicksInRun_;
    EXPECT_EQ(services.ended, escapeHeld_) << Where();
    if (escapeHeld_) {
        // Ends at once: nothing is limited, moved or served.
        ++figures_.quits;
        endedInRun_ = true;
        EXPECT_EQ(form.Shape1, ball) << Where();
        EXPECT_EQ(form.Shape3, rightBat) << Where();
        EXPECT_EQ(form.Shape4, leftBat) << Where();
        EXPECT_TRUE(services.sounds.empty()) << Where();
        return;
    }

    // Inside the field give or take one step, also a bat as tall as it.
    for (const Shape* bat : {&form.Shape3, &form.Shape4}) {
        EXPECT_GE(bat->Top, form.state.fieldTop - kBatStep) << Where();
        EXPECT_LE(double{bat->Top} + bat->Height, form.state.fieldBottom + kBatStep)
            << "bat " << bat->Top << " + " << bat->Height << Where();
    }

    if (rightGoal || leftGoal) {
        const float reServeLeft = static_cast<float>(double{services.ScreenWidth()} / 2);
        const float reServeTop = static_cast<float>((form.state.fieldBottom - form.state.fieldTop) / 2.0);
        EXPECT_EQ(form.Shape1.Left, reServeLeft) << Where();
        EXPECT_EQ(form.Shape1.Top, reServeTop) << Where();
        EXPECT_EQ(form.state.ballX, reServeLeft) << Where();
        EXPECT_EQ(form.state.ballY, reServeTop) << Where();
        EXPECT_TRUE(Served(form.state.ballAngle)) << form.state.ballAngle << Where();
        ASSERT_EQ(services.sounds.size(), 2U) << "a serve pops twice" << Where();
        EXPECT_EQ(services.sounds[0], popPath_);
        EXPECT_EQ(services.sounds[1], popPath_);
        ++(rightGoal ? figures_.goalsRight : figures_.goalsLeft);
        ++figures_.serves[form.state.ballAngle];
    } else {
        EXPECT_EQ(form.Shape1, ball) << "no goal, yet the ball moved" << Where();
        EXPECT_TRUE(services.sounds.empty()) << Where();
    }

    EXPECT_NE(StepOf(form.state.ballAngle), nullptr) << "direction " << form.state.ballAngle << Where();
    if (ballTicked_) {
        EXPECT_TRUE(IsStepRow(form.state.stepX, form.state.stepY))
            << "step (" << form.state.stepX << ", " << form.state.stepY << ")" << Where();
    }
    CheckFinite("a bat tick");
    // Both records grow with every serve; a soak keeps only this tick's.
    services.sounds.clear();
    services.seeds.clear();
}

void Soak::CheckSounds(const char* after) const {
    for (const std::string& sound : session_->services.sounds) {
        EXPECT_TRUE(sound == popPath_ || sound == bouncePath_) << sound << " after " << after << Where();
    }
}

void Soak::CheckFinite(const char* after) const {
    const Form1& form = session_->form;
    const GameState& s = form.state;
    for (float value : {s.ballX, s.ballY, s.ballCentreY, s.rightZone}) {
        EXPECT_TRUE(std::isfinite(value)) << value << " in the game state after " << after << Where();
    }
    for (const Shape* shape : {&form.Shape1, &form.Shape3, &form.Shape4}) {
        for (float value : {shape->Left, shape->Top, shape->Width, shape->Height}) {
            EXPECT_TRUE(std::isfinite(value)) << value << " in a shape after " << after << Where();
        }
    }
}

std::string Soak::Where() const {
    std::ostringstream where;
    where << "\n  at " << now_.count() << " ns of fake time, ball tick " << figures_.ballTicks << ", bat tick "
          << figures_.batTicks << ", screen " << width_ << " x " << height_ << " twips";
    if (session_) {
        const Form1& form = session_->form;
        where << "\n  ball (" << form.Shape1.Left << ", " << form.Shape1.Top << ") direction "
              << form.state.ballAngle << "; bats at " << form.Shape3.Top << " (" << form.Shape3.Height << " tall), "
              << form.Shape4.Top << " (" << form.Shape4.Height << " tall); ball interval " << form.Timer2.Interval();
    }
    return where.str();
}

void Report(const char* screen, std::uint64_t seed, const Figures& f) {
    std::uint64_t serves = 0;
    std::ostringstream angles;
    for (const auto& [angle, count] : f.serves) {
        serves += count;
        angles << ' ' << angle << ':' << count;
    }
    std::cout << "soak " << screen << ", seed " << seed << " (KVELT_SOAK_SEED repeats it)\n"
              << "  ticks " << f.Ticks() << " (ball " << f.ballTicks << ", bat " << f.batTicks << ") in "
              << std::chrono::duration<double>(f.elapsed).count() << " s\n"
              << "  goals " << f.goalsRight + f.goalsLeft << " (right " << f.goalsRight << ", left " << f.goalsLeft
              << "), bat rebounds " << f.batRebounds << " (" << f.bounces << " bounce effects), wall pops "
              << f.wallPops << "\n"
              << "  serves " << serves << ":" << angles.str() << "\n"
              << "  quits " << f.quits << ", stalls " << f.stalls << ", slider moves " << f.sliderMoves << "\n";
}

struct Screen {
    const char* name;
    float width;
    float height;
};

void PrintTo(const Screen& screen, std::ostream* os) { *os << screen.name; }

class GameSoak : public testing::TestWithParam<Screen> {};

TEST_P(GameSoak, EveryTickKeepsTheRules) {
    const Screen screen = GetParam();
    const std::uint64_t seed = FromEnvironment("KVELT_SOAK_SEED", kDefaultSeed);
    const std::uint64_t ticks = FromEnvironment("KVELT_SOAK_TICKS", kDefaultTicks);
    std::cout << "soak " << screen.name << ": seed " << seed << ", " << ticks << " ticks\n";

    // Each screen size draws its own sequence from the one seed.
    Soak soak(screen.width, screen.height, seed ^ static_cast<std::uint64_t>(screen.height));
    soak.Run(ticks);
    const Figures& f = soak.figures();
    Report(screen.name, seed, f);
    if (HasFailure()) {
        return;
    }

    EXPECT_GE(f.Ticks(), ticks);
    // A soak that never reached the paths it is for proves nothing.
    if (ticks >= 1'000'000) {
        EXPECT_GT(f.goalsRight, 0U);
        EXPECT_GT(f.goalsLeft, 0U);
        EXPECT_GT(f.batRebounds, 0U);
        EXPECT_GT(f.wallPops, 0U);
        EXPECT_GT(f.stalls, 0U);
        EXPECT_EQ(f.serves.size(), kServeList.size()) << "every serve direction comes up";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, GameSoak,
                         testing::Values(Screen{"1920x1080", 28800, 16200}, Screen{"640x480", 9600, 7200}),
                         [](const testing::TestParamInfo<Screen>& info) {
                             return info.index == 0 ? std::string("Wide1920x1080") : std::string("Small640x480");
                         });

}  // namespace
}  // namespace kvelt
