#ifndef FUZZ_RNG_H
#define FUZZ_RNG_H

// The fuzzers' random numbers: splitmix64, so that a seed gives the same mutations with every
// compiler and library.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz
{

class Rng
{
  public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // 0 <= result < n (n > 0).
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    bool chance(unsigned percent) { return below(100) < percent; }
    template <class T>
    const T &pick(const std::vector<T> &from)
    {
        return from[below(from.size())];
    }

  private:
    std::uint64_t state_;
};

} // namespace fuzz

#endif
