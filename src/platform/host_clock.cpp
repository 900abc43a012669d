/*
 * Gives the program the host's local date and time as text, and the time of day as a number of
 * seconds. Each call reads the system clock anew and keeps no state between calls.
 */
#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/services.h"

namespace korvex {
namespace {

class HostClock final : public Clock {
public:
    std::string date() override {
        std::tm t = now();
        char buf[48];
        // tm_mon counts from 0 and tm_year from 1900, so 2 and 124 on day 5 print as 03-05-2024.
        std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
        return buf;
    }
    std::string time() override {
        std::tm t = now();
        char buf[48];
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
        return buf;
    }
    double secondsSinceMidnight() override {
        // The clock is read once, so that the whole seconds and the fraction belong to the same
        // instant. At a quarter second past 12:00:01 the result is 43200 + 0 + 1 + 0.25 =
        // 43201.25.
        auto clock = std::chrono::system_clock::now();
        std::time_t seconds = std::chrono::system_clock::to_time_t(clock);
        std::tm t{};
        localtime_r(&seconds, &t);
        auto fraction = std::chrono::duration<double>(clock.time_since_epoch()).count() -
                        static_cast<double>(seconds);
        return t.tm_hour * 3600.0 + t.tm_min * 60.0 + t.tm_sec + fraction;
    }

private:
    static std::tm now() {
        std::time_t seconds = std::time(nullptr);
        std::tm t{};
        localtime_r(&seconds, &t);
        return t;
    }
};

}  // namespace

std::unique_ptr<Clock> makeHostClock() { return std::make_unique<HostClock>(); }

}  // namespace korvex
