// glibc's rand() algorithm, written out so that seeded instances do not
// depend on the C library, and the instances drawn from it.

#include "instance/seeded.h"

#include "instance/instance.h"

namespace primora {

/* glibc's random_r.c, TYPE_3. Seeding fills r[0..30] with a Lehmer
 * (Park-Miller "minimal standard") sequence, r[0] = seed (1 for 0),
 * r[i] = 16807 r[i-1] mod (2^31 - 1), computed with Schrage's method
 * (127773 = m / 16807, 2836 = m mod 16807) so that nothing overflows 32 bits.
 * Every draw then adds, modulo 2^32, the word three places behind the front
 * pointer's word into it, r[i] = r[i-3] + r[i-31], and yields the sum without
 * its weakest bit. The first 310 draws are discarded. */
SeededRandom::SeededRandom(std::uint32_t seed) {
    if (seed == 0) seed = 1;
    auto word = static_cast<std::int32_t>(seed);
    state_[0] = seed;
    for (int i = 1; i < DEGREE; ++i) {
        const std::int64_t hi = word / 127773;
        const std::int64_t lo = word % 127773;
        std::int64_t next = 16807 * lo - 2836 * hi;
        if (next < 0) next += 2147483647;
        word = static_cast<std::int32_t>(next);
        state_[i] = static_cast<std::uint32_t>(word);
    }
    for (int i = 0; i < 10 * DEGREE; ++i) this->next();
}

int SeededRandom::next() {
    state_[front_] += state_[rear_];
    const auto result = static_cast<int>(state_[front_] >> 1);
    front_ = front_ + 1 == DEGREE ? 0 : front_ + 1;
    rear_ = rear_ + 1 == DEGREE ? 0 : rear_ + 1;
    return result;
}

/* The later seeds: a Weyl step per index, then the 32-bit finaliser of
 * MurmurHash3 (Austin Appleby), which spreads every input bit over the whole
 * word, so that neighbouring run seeds share no instances. */
std::uint32_t instance_seed(std::uint32_t run_seed, int index) {
    if (index == 0) return run_seed;
    std::uint32_t h = run_seed + 0x9E3779B9U * static_cast<std::uint32_t>(index);
    h ^= h >> 16;
    h *= 0x85EBCA6BU;
    h ^= h >> 13;
    h *= 0xC2B2AE35U;
    h ^= h >> 16;
    return h;
}

void generate_seeded_instance(std::uint32_t seed, std::FILE* out, std::FILE* err) {
    SeededRandom random(seed);
    generate_instance(out, err,
                      RandomSource{[](void* state) { return static_cast<SeededRandom*>(state)->next(); }, &random});
}

}  // namespace primora
