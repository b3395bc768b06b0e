// A slowly adapting mean and variance of one measured quantity: each sample
// moves both by a fixed small rate, so the statistics describe the long run.
#pragma once

struct RunningStat {
    double mean = 0.0;
    double variance = 0.0;
    double rate = static_cast<double>(0.001f);

    void update(double value);
};
