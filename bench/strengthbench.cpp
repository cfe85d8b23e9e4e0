// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Times the strength estimate the meters show under password fields, for a
// 64-character password typed in full, against its target of 5 ms.

#include "vault/passwordgenerator.h"
#include "vault/passwordstrength.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Takes its argument by value so that sorting does not reorder the caller's list. With 501 values
// it returns index 250, the exact middle; an even count would give the upper of the two middle
// values. The list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    constexpr double targetMs = 5.0;
    constexpr int runs = 501;
    std::printf("Strength estimate, median of %d runs per password (target <= %.1f ms for 64 characters)\n\n",
                runs, targetMs);
    std::printf("%-34s %6s %10s %10s %s\n", "password", "bits", "median ms", "max ms", "target");

    const QString random64 = PasswordGenerator().generate(64);
    // Three copies of the 25-letter phrase make 75 characters and seven runs of the digits make
    // 70, so cutting at 64 leaves each password exactly 64 long.
    const QString typed64 = QStringLiteral("correcthorsebatterystaple").repeated(3).left(64);
    const QString digits64 = QStringLiteral("0123456789").repeated(7).left(64);
    const struct
    {
        const char* name;
        QString password;
    } cases[] = {
        {"64 random characters", random64},
        {"64 characters of repeated words", typed64},
        {"64 digits in sequence", digits64},
    };

    bool allMet = true;
    for (const auto& item : cases) {
        std::vector<double> times;
        times.reserve(runs);
        int bits = 0;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            // The estimate is kept and printed later, so the timed call has a result that is used.
            bits = PasswordStrength::estimate(item.password).bits;
            times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        const double medianMs = median(times);
        const double maxMs = *std::max_element(times.begin(), times.end());
        // The verdict rests on the median, so one run slowed by other work shows up in the maximum
        // without failing the target.
        const bool met = medianMs <= targetMs;
        allMet = allMet && met;
        std::printf("%-34s %6d %10.3f %10.3f %s\n", item.name, bits, medianMs, maxMs, met ? "met" : "MISSED");
    }
    std::printf("\n64-character estimate <= %.1f ms: %s\n", targetMs, allMet ? "met" : "MISSED");
    // A missed target shows only in the printed text; the exit status is 0 either way.
    return 0;
}
