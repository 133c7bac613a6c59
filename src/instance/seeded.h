// Seeded instances that are the same on every platform: glibc's rand()
// written out, so that a seed gives the same draws everywhere, and on glibc
// the same instance as generator mode after srand(seed).
#pragma once

#include <cstdint>
#include <cstdio>

namespace primora {

// glibc's default random(): the additive feedback generator of degree 31
// ("TYPE_3"). The same seed gives the same draws as srand(seed) followed by
// rand() in glibc: 0 to 2^31 - 1 each.
class SeededRandom {
  public:
    explicit SeededRandom(std::uint32_t seed);
    int next();

  private:
    static constexpr int DEGREE = 31;
    static constexpr int SEPARATION = 3;
    std::uint32_t state_[DEGREE];
    int front_ = SEPARATION;
    int rear_ = 0;
};

// The seed of a run's index-th random instance (from 0): the run's seed
// itself for index 0, a well-mixed value of both for every later index, so
// that each instance can be made, and reproduced, on its own.
std::uint32_t instance_seed(std::uint32_t run_seed, int index);

// Writes the instance for seed to out and the progress line to err, both
// exactly as generator mode writes them after srand(seed) on glibc. The
// banner line that generator mode writes before them is not written.
void generate_seeded_instance(std::uint32_t seed, std::FILE* out, std::FILE* err);

}  // namespace primora
